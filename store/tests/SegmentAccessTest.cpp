/*
 * Tests the functions that work on one segment and the records it refers to: a frame's content
 * kind and text direction, its base bounds, its content offset, the size limit and the turn to
 * vertical text. SetUp builds a fresh publication, registers service tables that write into one
 * static Calls object, and adds a transform list before a test body runs. Test bodies then work
 * either on loose SEGMENT copies or on records locked in the page list, and compare returned
 * codes, changed fields and recorded calls. Some tests drop the services midway to check the
 * missing-service path.
 */
#include "store/SegmentAccess.h"

#include "store/PubContext.h"
#include "store/SegXformStore.h"
#include "store/services/EditServices.h"
#include "store/services/ToolsServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"
#include "store/tests/TestRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The checks are non-fatal, so a wrong rectangle reports every side that differs and the test goes
// on.
void ExpectRect(const ShortRect& r, int left, int top, int right, int bottom)
{
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

// What the tools and the edit code were asked to do.
struct Calls {
    int inval = 0;
    // Rectangles are stored by value, because the callback is handed a pointer that belongs to its
    // caller.
    std::vector<ShortRect> polygonRects;
    // Zero stands for an empty clipboard slot; a test fills it by assigning a list handle.
    HSTORELIST clipboard = 0;
};

// The registered lambdas capture nothing, so they reach their counters through this one static
// object. It outlives a single test, which is why SetUp has to reset it.
Calls& Recorded()
{
    static Calls calls;
    return calls;
}

// Registers tools and edit tables that note what they are asked.
void RecordCalls()
{
    // Starting from the quiet tables means that just the entries under test are replaced and the
    // rest keep their quiet versions.
    ToolsServices tools = servicetest::QuietTools();
    tools.invalSegment = [](const SEGMENT*) { ++Recorded().inval; };
    tools.resizePolygonBase = [](SEGMENT*, const ShortRect* rect) {
        Recorded().polygonRects.push_back(*rect);
    };
    EditServices edit = servicetest::QuietEdit();
    edit.clipboardContentList = [] { return Recorded().clipboard; };
    // A fatal failure here returns from this helper alone; SetUp still runs the lines after the
    // call.
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
    ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
}

// A publication with a transform list, whose objects the tests lock by key.
class SegmentAccess : public testing::Test {
protected:
    void SetUp() override
    {
        // Counts and the clipboard handle left by an earlier test in the same process would
        // otherwise leak into this one.
        Recorded() = Calls{};
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        RecordCalls();
        std::int16_t xformId = -1;
        // The transform list needs the store that Build made, and its id must be in the
        // publication's settings before the context for transforms is fetched from the current
        // publication.
        ASSERT_EQ(FSNewList(m_pub.Store(), kSegXformRecordType, &xformId), lc::kNoErr);
        CurrentPubChange()->settings.transformListId = xformId;
        m_xctx = GetCurrentSegXformContext();
    }

    SEGMENT* Lock(HSTORELIST list, std::int32_t key)
    {
        // The store locks by position, so the key is turned into an index first. The result points
        // into the list's own record: writes through it change the stored object, and releasing
        // the lock is left to the caller.
        return reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, key), 0));
    }
    // A box frame on the page holding a content of `kind`; answers the frame, locked.
    SEGMENT* FrameWith(std::uint8_t kind, std::int32_t* contentKey = nullptr)
    {
        // AddFrame answers two keys, the frame's in the page list and the content's in the
        // frame-content list. The content key is passed on just to callers that ask for it.
        const auto [frame, content] = m_pub.AddFrame(m_pub.PageObjects(), kind);
        if (contentKey)
            *contentKey = content;
        return Lock(m_pub.PageObjects(), frame);
    }
    SEGMENT ReadContent(std::int32_t key)
    {
        // The record is copied out and unlocked again, so the caller holds no lock and no pointer
        // into the list. If the lock gives null, the zeroed record is returned.
        SEGMENT copy{};
        if (SEGMENT* c = Lock(m_pub.FrameContents(), key)) {
            std::memcpy(&copy, c, sizeof copy);
            lc::IgnoreCode(UnlockListRecord(m_pub.FrameContents()), "read for the test");
        }
        return copy;
    }
    // A stored transform turned by `rotation` over the base rectangle.
    void GiveXform(SEGMENT* seg, std::int32_t rotation, ShortRect base, ShortPoint ref)
    {
        // CreateSegXformRecord also writes the new record's id into the segment's transformRef,
        // which the tests read afterwards. Rotation counts thousandths of a degree: 90000 is a
        // quarter turn, so 30000 is 30 degrees.
        SEGXFORM x{};
        x.rotation = rotation;
        x.baseRect = base;
        x.refPoint = ref;
        ASSERT_EQ(CreateSegXformRecord(m_xctx, &x, seg), lc::kNoErr);
    }

    PubFixture m_pub;
    SegXformContext m_xctx;
};

// ---- Content kind and direction -----------------------------------------------------------------

TEST_F(SegmentAccess, ContentKindAndDirectionComeFromTheContentRecord)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::int32_t textKey = -1;
    // These are copies of the stored frames. They keep the content key, so lookups still reach the
    // real content, while the variants below can be altered without touching the store.
    SEGMENT text = *FrameWith(kSegKindText, &textKey);
    SEGMENT image = *FrameWith(kSegKindImage);
    SEGMENT empty = text;
    empty.contentKey = -1;
    SEGMENT plain = text;
    plain.frameFlags = 0;
    SEGMENT dangling = text;
    dangling.contentKey = 987654;

    struct Case {
        const SEGMENT* frame;
        std::uint8_t kind;
        const char* what;
    };
    // The variants each break one step of the lookup: a content key of -1, a cleared frame flag, a
    // key that no content has, and no record at all. The answer is kSegKindNone for each of them,
    // not an error code.
    const Case cases[] = {
        {&text, kSegKindText, "text content"},   {&image, kSegKindImage, "image content"},
        {&empty, kSegKindNone, "empty frame"},   {&plain, kSegKindNone, "not a frame"},
        {&dangling, kSegKindNone, "lost content"}, {nullptr, kSegKindNone, "no record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GetFrameContentKind(c.frame, &ctx), c.kind);
        EXPECT_EQ(GetFrameContentKind(c.frame, nullptr), c.kind);   // the current publication
        // Holds for the text frame too, since its new content does not yet carry the vertical
        // flag.
        EXPECT_FALSE(IsFrameTextVertical(c.frame, &ctx));
    }

    SEGMENT* content = Lock(m_pub.FrameContents(), textKey);
    ASSERT_NE(content, nullptr);
    // The flag is set on the stored content while the frame copy stays as it was, so the changed
    // answer below can come only from the content record.
    content->flags2 |= kSeg2VerticalText;
    ASSERT_EQ(UnlockListRecord(m_pub.FrameContents()), lc::kNoErr);
    EXPECT_TRUE(IsFrameTextVertical(&text, &ctx));
    EXPECT_FALSE(IsFrameTextVertical(&image, &ctx));
}

TEST_F(SegmentAccess, ClipboardFrameLooksInTheClipboardList)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGMENT frame = *FrameWith(kSegKindImage);
    frame.frameFlags |= kFrameOnClipboard;
    EXPECT_EQ(GetFrameContentKind(&frame, &ctx), kSegKindNone);   // the slot is empty
    // The clipboard slot is pointed at the publication's own content list, where the key is known
    // to exist. The frame is the same as in the check above, so the list alone turns the answer
    // from none to image.
    Recorded().clipboard = m_pub.FrameContents();
    EXPECT_EQ(GetFrameContentKind(&frame, &ctx), kSegKindImage);

    // Without the edit code there is no clipboard to look in.
    UnregisterAllServices();
    EXPECT_EQ(GetFrameContentKind(&frame, &ctx), kSegKindNone);
    // The function answers a kind and has no room for an error code, so the reason is read from
    // the last recorded failure.
    EXPECT_EQ(lc::LastFailure().code, kErrServiceMissing);
}

// ---- Base bounds -------------------------------------------------------------------------------

TEST_F(SegmentAccess, BaseBoundsWithoutTransformCopyOnlyTheBounds)
{
    SEGMENT frame{};
    SetSegKind(&frame, kSegKindBox);
    frame.transformRef = kNoTransform;
    frame.bounds = ShortRect{100, 200, 300, 500};
    SEGMENT text{};
    SetSegKind(&text, kSegKindText);
    text.transformRef = kNoTransform;
    ASSERT_EQ(GetSegBaseBoundsInto(&frame, &text), lc::kNoErr);
    ExpectRect(text.bounds, 100, 200, 300, 500);
    // The target must not gain a transform reference when the source has none.
    EXPECT_EQ(V(text.transformRef), kNoTransform);

    EXPECT_EQ(GetSegBaseBoundsInto(nullptr, &text), lc::kErrRefused);
    EXPECT_EQ(GetSegBaseBoundsInto(&frame, nullptr), lc::kErrRefused);
}

TEST_F(SegmentAccess, BaseBoundsCopyAStoredTransformIntoItsOwnRecord)
{
    SEGMENT frame{};
    SetSegKind(&frame, kSegKindBox);
    frame.transformRef = kNoTransform;
    frame.bounds = ShortRect{10, 20, 90, 120};
    // The base rectangle has the same size as the bounds, 80 by 100, but is centred on the origin.
    // The two rectangles differ in every value, so a mix-up between them shows.
    GiveXform(&frame, 30000, ShortRect{-40, -50, 40, 50}, ShortPoint(15, 25));

    // A target without a transform gets a record of its own.
    SEGMENT fresh{};
    SetSegKind(&fresh, kSegKindText);
    fresh.transformRef = kNoTransform;
    ASSERT_EQ(GetSegBaseBoundsInto(&frame, &fresh), lc::kNoErr);
    ASSERT_TRUE(HasStoredTransform(fresh));
    // With a shared id, a later change to the frame's transform would also turn the target.
    EXPECT_NE(V(fresh.transformRef), V(frame.transformRef));
    ExpectRect(fresh.bounds, 10, 20, 90, 120);
    SEGXFORM got;
    ASSERT_EQ(GetSegXform(m_xctx, &got, &fresh), lc::kNoErr);
    EXPECT_EQ(V(got.rotation), 30000);
    ExpectRect(V(got.baseRect), -40, -50, 40, 50);

    // A target with a record keeps it and takes the frame's transform into it.
    SEGMENT owned{};
    SetSegKind(&owned, kSegKindText);
    owned.transformRef = kNoTransform;
    GiveXform(&owned, 5000, ShortRect{-1, -1, 1, 1}, ShortPoint(0, 0));
    // The id is saved before the call, so a replaced record can be told from one that was
    // rewritten in place.
    const std::int32_t ownId = owned.transformRef;
    ASSERT_EQ(GetSegBaseBoundsInto(&frame, &owned), lc::kNoErr);
    EXPECT_EQ(V(owned.transformRef), ownId);
    ASSERT_EQ(GetSegXform(m_xctx, &got, &owned), lc::kNoErr);
    EXPECT_EQ(V(got.rotation), 30000);
    ExpectRect(V(got.baseRect), -40, -50, 40, 50);

    // A dangling reference is the store's error, and the bounds stay.
    SEGMENT broken = frame;
    // A positive reference counts as a stored transform, so the lookup is tried and fails because
    // no record has this id.
    broken.transformRef = 424242;
    SEGMENT kept{};
    kept.transformRef = kNoTransform;
    EXPECT_NE(GetSegBaseBoundsInto(&broken, &kept), lc::kNoErr);
    ExpectRect(kept.bounds, 0, 0, 0, 0);
}

// ---- Content offset ----------------------------------------------------------------------------

TEST_F(SegmentAccess, ContentOffsetIsReadFromTheKindsField)
{
    SEGMENT box{};
    SetSegKind(&box, kSegKindEllipse);
    // An ellipse keeps its offset in the same fields as a box, while a polygon has a field of its
    // own.
    box.box.contentOffset = ShortPoint(7, -3);
    SEGMENT polygon{};
    SetSegKind(&polygon, kSegKindPolygon);
    polygon.polygon.contentOffset = ShortPoint(-8, 9);
    SEGMENT line{};
    SetSegKind(&line, kSegKindLine);

    // The start value (1, 1) matches no stored offset, so it shows whether a refused call wrote to
    // the output.
    ShortPoint out(1, 1);
    // Mapping is asked for here, but without a content record there is no transform to apply and
    // the stored offset comes back.
    ASSERT_EQ(GetFrameContentOffset(&box, nullptr, &out, true), lc::kNoErr);
    EXPECT_EQ(out, ShortPoint(7, -3));
    ASSERT_EQ(GetFrameContentOffset(&polygon, nullptr, &out, false), lc::kNoErr);
    EXPECT_EQ(out, ShortPoint(-8, 9));
    out = ShortPoint(1, 1);
    EXPECT_EQ(GetFrameContentOffset(&line, nullptr, &out, false), lc::kErrRefused);
    EXPECT_EQ(GetFrameContentOffset(nullptr, nullptr, &out, false), lc::kErrRefused);
    EXPECT_EQ(GetFrameContentOffset(&box, nullptr, nullptr, false), lc::kErrRefused);
    EXPECT_EQ(out, ShortPoint(1, 1));
}

TEST_F(SegmentAccess, MappedContentOffsetTurnsWithTheContentsTransform)
{
    SEGMENT frame{};
    SetSegKind(&frame, kSegKindBox);
    frame.box.contentOffset = ShortPoint(100, 0);
    SEGMENT content{};
    SetSegKind(&content, kSegKindImage);
    content.transformRef = kNoTransform;

    ShortPoint out;
    ASSERT_EQ(GetFrameContentOffset(&frame, &content, &out, true), lc::kNoErr);
    EXPECT_EQ(out, ShortPoint(100, 0));   // no transform: as stored

    // The reference point (500, 500) is far from zero on purpose: if the translation were added to
    // the mapped offset, the result would be off by hundreds.
    GiveXform(&content, 90000, ShortRect{-10, -10, 10, 10}, ShortPoint(500, 500));
    ASSERT_EQ(GetFrameContentOffset(&frame, &content, &out, false), lc::kNoErr);
    EXPECT_EQ(out, ShortPoint(100, 0));   // not asked to map
    ASSERT_EQ(GetFrameContentOffset(&frame, &content, &out, true), lc::kNoErr);
    // A quarter turn counter-clockwise with y pointing down; the translation is not applied.
    EXPECT_EQ(out, ShortPoint(0, -100));

    // The reference now names no record. Mapping has to read it, so the call fails and must leave
    // the output alone.
    content.transformRef = 424242;
    out = ShortPoint(1, 1);
    EXPECT_NE(GetFrameContentOffset(&frame, &content, &out, true), lc::kNoErr);
    EXPECT_EQ(out, ShortPoint(1, 1));
}

// ---- Size limit --------------------------------------------------------------------------------

TEST_F(SegmentAccess, ClampLimitsBaseWidthAndHeight)
{
    struct Case {
        ShortRect bounds;
        ShortRect expected;
        int redraws;
        const char* what;
    };
    // The limit is 30240 in both directions, and left and top stay fixed while right and bottom
    // move. From -15000 to 15241 is 30241, so right becomes -15000 + 30240 = 15240. In the last
    // case the width is 64000, which a signed 16-bit value would read as -1536, so the size must
    // be worked out in a wider type; right becomes -32000 + 30240 = -1760.
    const Case cases[] = {
        {{-15000, 0, 15240, 100}, {-15000, 0, 15240, 100}, 0, "width exactly at the limit"},
        {{-15000, 0, 15241, 100}, {-15000, 0, 15240, 100}, 2, "width one above"},
        {{0, -100, 100, 30141}, {0, -100, 100, 30140}, 2, "height 30241"},
        {{0, 0, 100, 30240}, {0, 0, 100, 30240}, 0, "height exactly at the limit"},
        {{-32000, -32000, 32000, 32000}, {-32000, -32000, -1760, -1760}, 2, "both far above"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorded().inval = 0;
        SEGMENT box{};
        SetSegKind(&box, kSegKindBox);
        box.transformRef = kNoTransform;
        box.bounds = c.bounds;
        ASSERT_EQ(ClampSegSize(&box, false, nullptr), lc::kNoErr);
        ExpectRect(box.bounds, c.expected.left, c.expected.top, c.expected.right,
                   c.expected.bottom);
        // A changed object asks for two redraws, also when both sides were too long; an object
        // within the limit asks for none.
        EXPECT_EQ(Recorded().inval, c.redraws);
    }
    EXPECT_EQ(ClampSegSize(nullptr, false, nullptr), lc::kErrRefused);

    // An object that must change asks the tools first: without them nothing changes.
    UnregisterAllServices();
    SEGMENT box{};
    SetSegKind(&box, kSegKindBox);
    box.transformRef = kNoTransform;
    box.bounds = ShortRect{0, 0, 31000, 100};
    EXPECT_EQ(ClampSegSize(&box, false, nullptr), kErrServiceMissing);
    // Still 31000 wide: the missing service must be noticed before the bounds are written.
    ExpectRect(box.bounds, 0, 0, 31000, 100);
    box.bounds = ShortRect{0, 0, 100, 100};
    EXPECT_EQ(ClampSegSize(&box, false, nullptr), lc::kNoErr) << "within the limit: no tools";
}

TEST_F(SegmentAccess, ClampOfATransformedObjectResizesItsBaseRectangle)
{
    SEGMENT box{};
    SetSegKind(&box, kSegKindBox);
    box.transformRef = kNoTransform;
    box.bounds = ShortRect{0, 0, 1000, 1000};   // stale: the transform decides
    // The base rectangle is 32000 wide and 1000 high, so only its width exceeds the limit; right
    // becomes -16000 + 30240 = 14240. The recomputed bounds start at the reference point (-16000,
    // 1000) and end at 14240 and 1000 + 1000 = 2000.
    GiveXform(&box, 0, ShortRect{-16000, -500, 16000, 500}, ShortPoint(-16000, 1000));
    // Rotation 0 with a stored record: the bounds are the base rectangle at the reference
    // point once recomputed.
    ASSERT_EQ(ClampSegSize(&box, false, nullptr), lc::kNoErr);
    SEGXFORM x;
    ASSERT_EQ(GetSegXform(m_xctx, &x, &box), lc::kNoErr);
    ExpectRect(V(x.baseRect), -16000, -500, 14240, 500);
    ExpectRect(box.bounds, -16000, 1000, 14240, 2000);
}

TEST_F(SegmentAccess, ClampOfAPolygonGoesThroughItsPoints)
{
    SEGMENT polygon{};
    SetSegKind(&polygon, kSegKindPolygon);
    polygon.transformRef = kNoTransform;
    polygon.bounds = ShortRect{0, 0, 100, 31000};
    ASSERT_EQ(ClampSegSize(&polygon, false, nullptr), lc::kNoErr);
    // The tools' transformation scales the points; the record itself is theirs to change.
    ExpectRect(polygon.bounds, 0, 0, 100, 31000);
    // The count is a fatal check because the next line reads element 0.
    ASSERT_EQ(Recorded().polygonRects.size(), 1u);
    ExpectRect(Recorded().polygonRects[0], 0, 0, 100, 30240);
}

TEST_F(SegmentAccess, ClampRefitsAFramesContentOnlyWhenAsked)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGMENT* frame = FrameWith(kSegKindImage);
    ASSERT_NE(frame, nullptr);
    frame->bounds = ShortRect{0, 0, 31000, 100};
    ASSERT_EQ(ClampSegSize(frame, false, &ctx), lc::kNoErr);
    EXPECT_EQ(frame->frameFlags & kFrameRefit, 0);

    // The call above brought the frame back to the limit, so it has to be made too wide again to
    // reach the refit.
    frame->bounds = ShortRect{0, 0, 31000, 100};
    ASSERT_EQ(ClampSegSize(frame, true, &ctx), lc::kNoErr);
    EXPECT_NE(frame->frameFlags & kFrameRefit, 0);

    // Within the limit nothing is refitted or redrawn.
    frame->frameFlags = static_cast<std::uint16_t>(frame->frameFlags & ~kFrameRefit);
    const int redraws = Recorded().inval;
    ASSERT_EQ(ClampSegSize(frame, true, &ctx), lc::kNoErr);
    EXPECT_EQ(frame->frameFlags & kFrameRefit, 0);
    EXPECT_EQ(Recorded().inval, redraws);
}

// ---- Vertical text -----------------------------------------------------------------------------

TEST_F(SegmentAccess, VerticalTextMarksContentAndFrame)
{
    std::int32_t contentKey = -1;
    SEGMENT* frame = FrameWith(kSegKindText, &contentKey);
    ASSERT_NE(frame, nullptr);
    // The key is saved while the record is locked, because the frame is found again by key after
    // the change.
    const std::int32_t frameKey = frame->key;

    // Turning the text makes its counterpart in the page list: the frame is locked again after
    // each change.
    ASSERT_EQ(SetFrameTextVertical(frame, true), lc::kNoErr);
    SEGMENT content = ReadContent(contentKey);
    EXPECT_NE(content.flags2 & kSeg2VerticalText, 0);
    // Turning the text also marks the content for a new composition.
    EXPECT_NE(content.flags & kSegRecompose, 0);
    frame = Lock(m_pub.PageObjects(), frameKey);
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(frame->frameFlags & kFrameVerticalText, 0);
    // The content was refitted at once.
    EXPECT_EQ(frame->frameFlags & kFrameRefit, 0);
    EXPECT_EQ(Recorded().inval, 1);

    // Asking again changes nothing: a second turn would leave the frame upside down.
    ASSERT_EQ(SetFrameTextVertical(frame, true), lc::kNoErr);
    EXPECT_EQ(Recorded().inval, 1);

    frame = Lock(m_pub.PageObjects(), frameKey);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(SetFrameTextVertical(frame, false), lc::kNoErr);
    content = ReadContent(contentKey);
    EXPECT_EQ(content.flags2 & kSeg2VerticalText, 0);
    frame = Lock(m_pub.PageObjects(), frameKey);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->frameFlags & kFrameVerticalText, 0);
    EXPECT_EQ(Recorded().inval, 2);
}

TEST_F(SegmentAccess, VerticalTextWithoutTheToolsLeavesTheTextAsItWas)
{
    std::int32_t contentKey = -1;
    SEGMENT* frame = FrameWith(kSegKindText, &contentKey);
    ASSERT_NE(frame, nullptr);
    // A whole-record copy lets the byte comparison below catch a change in any field of the frame,
    // not just in the vertical flag.
    const SEGMENT before = *frame;
    UnregisterAllServices();
    EXPECT_EQ(SetFrameTextVertical(frame, true), kErrServiceMissing);
    EXPECT_EQ(ReadContent(contentKey).flags2 & kSeg2VerticalText, 0);
    EXPECT_EQ(std::memcmp(&before, frame, sizeof before), 0);
}

TEST_F(SegmentAccess, VerticalTextRefusesWhatHoldsNoText)
{
    std::int32_t imageKey = -1;
    SEGMENT image = *FrameWith(kSegKindImage, &imageKey);
    SEGMENT text = *FrameWith(kSegKindText);
    SEGMENT empty = text;
    empty.contentKey = -1;
    SEGMENT plain = text;
    plain.frameFlags = 0;
    struct Case {
        SEGMENT* frame;
        const char* what;
    };
    // None of these frames leads to text, so each must be refused with its bytes unchanged. The
    // null case has no bytes to compare.
    const Case cases[] = {
        {&image, "image content"}, {&empty, "empty frame"}, {&plain, "not a frame"},
        {nullptr, "no record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SEGMENT before = c.frame ? *c.frame : SEGMENT{};
        EXPECT_EQ(SetFrameTextVertical(c.frame, true), lc::kErrRefused);
        if (c.frame) {
            EXPECT_EQ(std::memcmp(&before, c.frame, sizeof before), 0);
        }
    }
    // The image frame names real stored content, so a flag written there by mistake would show
    // here.
    EXPECT_EQ(ReadContent(imageKey).flags2 & kSeg2VerticalText, 0);
    EXPECT_EQ(Recorded().inval, 0);
}

}  // namespace
