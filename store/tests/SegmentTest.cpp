/*
 * Checks the SEGMENT record on three levels: where its fields lie in the stored bytes, what its
 * flag tests and accessors answer on a single record, and how a frame and its content are found
 * through a store list. The first two groups build records in memory with ZeroSegment and compare
 * results or raw bytes. The last group uses a fixture that creates an in-memory store, appends
 * records and looks them up by key; a record it locks must be unlocked once its values have been
 * copied out. Most tests are tables of cases run in a loop, with a label that names the failing
 * row.
 */
#include "store/Segment.h"

#include "store/StoreDescription.h"
#include "store/tests/TestRecords.h"

#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A record as the bytes a file holds, for checks that must not go through the struct.
std::vector<std::uint8_t> BytesOf(const SEGMENT& seg)
{
    // Copying the object's memory shows the layout itself, so a field that moved is noticed even
    // though reading and writing it through the struct would still agree.
    std::vector<std::uint8_t> bytes(sizeof seg);
    std::memcpy(bytes.data(), &seg, sizeof seg);
    return bytes;
}

SEGMENT ZeroSegment(std::uint8_t kind)
{
    // The whole object is cleared by size, whichever kind's fields the bytes belong to, so byte
    // comparisons start from a known state. With kind 0 the record is zero throughout.
    SEGMENT seg;
    std::memset(&seg, 0, sizeof seg);
    SetSegKind(&seg, kind);
    return seg;
}

// ---- Where fields land in the stored bytes ---------------------------------------------------

struct PlacementCase {
    // A plain function pointer, so the setters in the table cannot capture anything.
    void (*set)(SEGMENT*);
    // Offset counted from the start of the record.
    std::size_t offset;
    // Expected bytes in file order, low byte first; their number also gives the width of the
    // field.
    std::vector<std::uint8_t> bytes;
    const char* what;
};

TEST(SegmentLayout, FieldsLandAtTheirStoredBytes)
{
    // Values are picked so that their bytes differ, which exposes a wrong order or width: 0x1234
    // must appear as 34 12, and 1280, which is 0x0500, as 00 05 00 00. The next link shows how a
    // reference is packed into 12 bytes: two for 7, four for 0x00010002, two for 0x0401 and four
    // for 99.
    const PlacementCase cases[] = {
        {[](SEGMENT* s) { SetSegKind(s, kSegKindPolygon); }, 0, {12, 0}, "kind in byte 0"},
        {[](SEGMENT* s) { s->flags |= kSegSelected | kSegDeleted; }, 0, {0, 0x14},
         "first-word flags in byte 1"},
        {[](SEGMENT* s) { s->flags2 = kSeg2GroupMember | kSeg2LeftPage; }, 2, {0x40, 0x04},
         "second flag word"},
        {[](SEGMENT* s) { s->bounds = MakeRect(-2, 3, 0x1234, 0x7FFF); }, 6,
         {0xFE, 0xFF, 3, 0, 0x34, 0x12, 0xFF, 0x7F}, "bounds, left top right bottom"},
        {[](SEGMENT* s) { s->transformRef = -2; }, 28, {0xFE, 0xFF, 0xFF, 0xFF},
         "implicit transform"},
        {[](SEGMENT* s) { s->frameFlags = kFrameIsFrame | kFrameVerticalText; }, 218,
         {0x01, 0x40}, "frame flag bits 0 and 14 in bytes 218 and 219"},
        {[](SEGMENT* s) { s->maskKey = 0x01020304; }, 226, {4, 3, 2, 1}, "mask key, unaligned"},
        {[](SEGMENT* s) { s->key = 0x0A0B0C0D; }, 254, {0x0D, 0x0C, 0x0B, 0x0A},
         "own key in the last four bytes"},
        {[](SEGMENT* s) { s->text.counterpartKey = 0x11223344; }, 68, {0x44, 0x33, 0x22, 0x11},
         "text block counterpart key"},
        {[](SEGMENT* s) { s->box.strokeWeight = 1280; }, 34, {0x00, 0x05, 0, 0},
         "stroke weight, unaligned"},
        {[](SEGMENT* s) { s->box.nextLink = SEGREF{{7, 0x00010002, 0x0401}, 99}; }, 178,
         {7, 0, 2, 0, 1, 0, 0x01, 0x04, 99, 0, 0, 0}, "box next link"},
        {[](SEGMENT* s) { s->polygon.prevLink = SEGREF{{-1, -1, 0}, -1}; }, 186,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
         "polygon previous link, cleared"},
        {[](SEGMENT* s) { s->graphic.linkId = -1; }, 52, {0xFF, 0xFF, 0xFF, 0xFF},
         "placed graphic link id"},
        {[](SEGMENT* s) { s->builtIn.dataListId = 0x0203; }, 60, {3, 2},
         "built-in graphic data list"},
        {[](SEGMENT* s) { s->group.transformRef = 5; }, 42, {5, 0, 0, 0},
         "group transform, unaligned"},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from an all-zero record, so whatever is not zero afterwards was
        // written by its setter.
        SEGMENT seg = ZeroSegment(0);
        c.set(&seg);
        const std::vector<std::uint8_t> bytes = BytesOf(seg);
        const std::vector<std::uint8_t> at(bytes.begin() + static_cast<long>(c.offset),
                                           bytes.begin() + static_cast<long>(c.offset + c.bytes.size()));
        EXPECT_EQ(at, c.bytes);
        // Nothing outside the field was touched.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i < c.offset || i >= c.offset + c.bytes.size()) {
                // A fatal check stops at the first stray byte; one misplaced field would otherwise
                // print a failure for each byte it touched.
                ASSERT_EQ(bytes[i], 0) << "byte " << i;
            }
        }
    }
}

// ---- Flag tests --------------------------------------------------------------------------------

TEST(SegmentFlags, SelectedAloneOrThroughItsGroup)
{
    struct Case {
        std::uint16_t flags, flags2;
        bool selected;
        const char* what;
    };
    // The selected-group bit counts only together with the membership bit, and shown handles do
    // not make an object selected.
    constexpr Case cases[] = {
        {0, 0, false, "plain"},
        {kSegSelected, 0, true, "selected"},
        {kSegHandlesShown, 0, false, "handles alone"},
        {0, kSeg2GroupMember, false, "group member"},
        {0, kSeg2GroupSelected, false, "selected-group bit without membership"},
        {0, kSeg2GroupMember | kSeg2GroupSelected, true, "member of a selected group"},
        {kSegSelected, kSeg2GroupMember | kSeg2GroupSelected, true, "both"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SEGMENT seg = ZeroSegment(kSegKindBox);
        // The flags are added with an or, because the low byte of this word holds the kind; the
        // second word holds flags alone and can be assigned.
        seg.flags |= c.flags;
        seg.flags2 = c.flags2;
        EXPECT_EQ(IsSegmentSelected(seg), c.selected);
    }
}

TEST(SegmentFlags, KindIsTheLowByteOfTheFirstWord)
{
    SEGMENT seg = ZeroSegment(kSegKindText);
    // Flags are set before the kind is changed, so the test shows that SetSegKind replaces the low
    // byte and keeps the high one.
    seg.flags |= kSegShown | kSegMarqueeSelectable | kSegRecompose;
    SetSegKind(&seg, kSegKindGroup);
    EXPECT_EQ(GetSegKind(seg), kSegKindGroup);
    EXPECT_EQ(seg.flags & ~kSegKindMask, kSegShown | kSegMarqueeSelectable | kSegRecompose);

    // Runs through all 256 byte values, with 1 and 15 as the ends of the valid range. The counter
    // is an int, since an 8-bit one could not pass 255 and the loop would not end.
    for (int kind = 0; kind <= 255; ++kind)
        EXPECT_EQ(IsValidSegKind(static_cast<std::uint8_t>(kind)), kind >= 1 && kind <= 15)
            << kind;
}

TEST(SegmentFlags, TransformReferenceZeroIsNone)
{
    struct Case {
        std::int32_t ref;
        bool stored;
    };
    // Only 0, -1 and -2 mean that nothing is stored. Testing for a positive number would be wrong,
    // as the row with -3 shows.
    constexpr Case cases[] = {{0, false}, {-1, false}, {-2, false}, {1, true}, {-3, true},
                              {0x7FFFFFFF, true}};
    for (const Case& c : cases) {
        SEGMENT seg = ZeroSegment(kSegKindBox);
        seg.transformRef = c.ref;
        EXPECT_EQ(HasStoredTransform(seg), c.stored) << c.ref;
    }
}

// ---- Accessors on one record --------------------------------------------------------------------

TEST(SegmentAccessors, SquareBoxIsABoxWithCornerZero)
{
    struct Case {
        std::uint8_t kind, corner;
        bool square;
    };
    // The corner byte is written through the box fields for every kind, so the rows with corner 0
    // and another kind prove that the kind is tested as well.
    constexpr Case cases[] = {
        {kSegKindBox, 0, true}, {kSegKindBox, 1, false}, {kSegKindEllipse, 0, false},
        {kSegKindPolygon, 0, false}, {kSegKindText, 0, false},
    };
    for (const Case& c : cases) {
        SEGMENT seg = ZeroSegment(c.kind);
        seg.box.corner = c.corner;
        EXPECT_EQ(IsSquareBox(&seg), c.square) << int(c.kind) << "/" << int(c.corner);
    }
    EXPECT_FALSE(IsSquareBox(nullptr));
}

TEST(SegmentAccessors, FrameLinksOfBoxesEllipsesAndPolygons)
{
    // The two links differ in every part, so returning the previous link for the next one cannot
    // go unnoticed.
    const SEGREF prev{{3, 4, 0x0001}, 40};
    const SEGREF next{{5, 6, 0x0401}, 60};
    struct Case {
        std::uint8_t kind;
        bool hasLinks;
    };
    constexpr Case cases[] = {{kSegKindBox, true},   {kSegKindEllipse, true},
                              {kSegKindPolygon, true}, {kSegKindText, false},
                              {kSegKindLine, false}, {kSegKindGroup, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        SEGMENT seg = ZeroSegment(c.kind);
        if (c.kind == kSegKindPolygon) {
            seg.polygon.prevLink = prev;
            seg.polygon.nextLink = next;
        } else if (c.hasLinks) {
            seg.box.prevLink = prev;
            seg.box.nextLink = next;
        } else {
            // Bytes where a box keeps its links hold something else in these kinds.
            std::memset(seg.kindBytes, 0x5A, sizeof seg.kindBytes);
        }
        for (bool wantNext : {false, true}) {
            // Starting from a cleared reference makes the kinds without links answer false,
            // because the function then judges the key it finds in the output.
            SEGREF out = kClearedSegRef;
            const bool named = GetFrameLinkRef(&seg, &out, wantNext);
            const SEGREF& want = c.hasLinks ? (wantNext ? next : prev) : kClearedSegRef;
            EXPECT_EQ(named, c.hasLinks);
            EXPECT_EQ(std::memcmp(&out, &want, sizeof out), 0) << "next " << wantNext;
        }
    }
}

TEST(SegmentAccessors, FrameLinkAnswerFollowsTheKey)
{
    SEGMENT seg = ZeroSegment(kSegKindBox);
    seg.box.nextLink = kClearedSegRef;
    // The output starts with other values, to show that a cleared link is copied over them and not
    // skipped.
    SEGREF out{{1, 2, 3}, 4};
    EXPECT_FALSE(GetFrameLinkRef(&seg, &out, true));   // a cleared link names nothing
    EXPECT_EQ(std::memcmp(&out, &kClearedSegRef, sizeof out), 0);

    // Kinds without links, and a null record, leave the caller's reference as it was.
    const SEGREF callers{{1, 2, 3}, 4};
    out = callers;
    SEGMENT line = ZeroSegment(kSegKindLine);
    // The answer is true although a line has no links: the output is left alone, and the key 4
    // already in it counts as naming something.
    EXPECT_TRUE(GetFrameLinkRef(&line, &out, false));
    EXPECT_TRUE(GetFrameLinkRef(nullptr, &out, false));
    EXPECT_EQ(std::memcmp(&out, &callers, sizeof out), 0);
    EXPECT_FALSE(GetFrameLinkRef(&seg, nullptr, true));
}

TEST(SegmentAccessors, UsableReferenceNeedsListIndexAndState)
{
    struct Case {
        SEGREF ref;
        bool usable;
        const char* what;
    };
    // List and index may be 0 or more but not -1, and the state must not be 0. The key plays no
    // part, so the last row is usable with a key of -1.
    const Case cases[] = {
        {{{2, 0, 1}, 7}, true, "usable"},
        {{{-1, 0, 1}, 7}, false, "no list"},
        {{{2, -1, 1}, 7}, false, "no index"},
        {{{2, 0, 0}, 7}, false, "no state"},
        {{{2, 0, 1}, -1}, true, "usable place without a key"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSegRefUsable(c.ref), c.usable) << c.what;
}

TEST(SegmentAccessors, ContentOffsetGoesToTheKindsField)
{
    struct Case {
        std::uint8_t kind;
        // The position is a byte offset in the record: 190 for the box fields and 210 for the
        // polygon's.
        int offset;   // -1: not written
    };
    constexpr Case cases[] = {{kSegKindBox, 190},   {kSegKindEllipse, 190},
                              {kSegKindPolygon, 210}, {kSegKindText, -1},
                              {kSegKindImage, -1},  {kSegKindGroup, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        SEGMENT seg = ZeroSegment(c.kind);
        const std::vector<std::uint8_t> before = BytesOf(seg);
        EXPECT_EQ(SetFrameContentOffset(&seg, ShortPoint(-3, 0x0102)), c.offset >= 0);
        // The expected record is the old one with four bytes patched in, so comparing all bytes
        // also finds a write outside the field. The point (-3, 0x0102) is stored as FD FF 02 01.
        std::vector<std::uint8_t> want = before;
        if (c.offset >= 0) {
            const std::uint8_t point[4] = {0xFD, 0xFF, 0x02, 0x01};
            std::memcpy(want.data() + c.offset, point, sizeof point);
        }
        EXPECT_EQ(BytesOf(seg), want);
    }
    EXPECT_FALSE(SetFrameContentOffset(nullptr, ShortPoint(1, 1)));
}

TEST(SegmentAccessors, OffsetRectMovesAllFourValues)
{
    struct Case {
        ShortRect in;
        ShortPoint delta;
        ShortRect out;
        const char* what;
    };
    // Sums wrap at 16 bits and are not clamped: 32767 + 1 gives -32768, which leaves the right
    // side smaller than the left. An empty rectangle is moved like any other, from -32768 to
    // -32767 and -32766.
    const Case cases[] = {
        {MakeRect(0, 0, 10, 20), {5, -7}, MakeRect(5, -7, 15, 13), "plain"},
        {MakeRect(-100, -100, 100, 100), {0, 0}, MakeRect(-100, -100, 100, 100), "zero delta"},
        {MakeRect(32000, 0, 32767, 10), {1, 0}, MakeRect(32001, 0, -32768, 10),
         "16-bit wrap on the right"},
        {MakeRect(-32768, -32768, -32768, -32768), {1, 2}, MakeRect(-32767, -32766, -32767, -32766),
         "the empty rectangle is not kept empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShortRect r = c.in;
        OffsetRect16(&r, c.delta);
        EXPECT_EQ(r.left, c.out.left);
        EXPECT_EQ(r.top, c.out.top);
        EXPECT_EQ(r.right, c.out.right);
        EXPECT_EQ(r.bottom, c.out.bottom);
    }
    OffsetRect16(nullptr, ShortPoint(1, 1));   // nothing to move, nothing to crash
}

TEST(SegmentAccessors, ContainmentIncludesTheEdges)
{
    const ShortRect outer(0, 0, 100, 50);
    struct Case {
        ShortRect inner;
        bool inside;
        const char* what;
    };
    // Equal edges count as inside, so a rectangle contains itself. The four rows that go one unit
    // past a side each fail on one comparison only, which shows that all four are made.
    const Case cases[] = {
        {{0, 0, 100, 50}, true, "the same rectangle"},
        {{10, 10, 20, 20}, true, "strictly inside"},
        {{0, 10, 0, 20}, true, "degenerate on the left edge"},
        {{-1, 0, 100, 50}, false, "one past the left"},
        {{0, -1, 100, 50}, false, "one past the top"},
        {{0, 0, 101, 50}, false, "one past the right"},
        {{0, 0, 100, 51}, false, "one past the bottom"},
        {{-10, -10, 200, 200}, false, "around it"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RectContains16(&outer, &c.inner), c.inside) << c.what;
    // A null rectangle on either side gives false.
    EXPECT_FALSE(RectContains16(nullptr, &outer));
    EXPECT_FALSE(RectContains16(&outer, nullptr));
}

// ---- Accessors over a store -----------------------------------------------------------------

// An in-memory publication store with a frame-content list of SEGMENT records and a list of
// another record type.
class SegmentStore : public testing::Test {
protected:
    void SetUp() override
    {
        STOREDESC desc;
        ASSERT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
        const lc::ErrCode created = FSCreateStore(&desc, &m_store);
        // The description is freed before the result is checked, because a failed ASSERT returns
        // at once and would skip the release.
        FreeStoreDesc(&desc);
        ASSERT_EQ(created, lc::kNoErr);
        m_contents = OpenNewList(kSegmentRecordType);
        m_otherType = OpenNewList(24);
    }

    void TearDown() override
    {
        // Lists are closed before the store that holds them. Handles still at zero are skipped,
        // since this also runs when SetUp stopped early.
        for (HSTORELIST list : {m_contents, m_otherType})
            if (list)
                lc::IgnoreCode(FSCloseList(list), "teardown");
        if (m_store)
            lc::IgnoreCode(FSCloseStore(m_store, 1), "teardown");
    }

    HSTORELIST OpenNewList(std::uint8_t type)
    {
        std::int16_t id = -1;
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns one. If opening fails, the handle stays 0 and TearDown passes
        // over it.
        EXPECT_EQ(FSNewList(m_store, type, &id), lc::kNoErr);
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(m_store, id, 1, &list), lc::kNoErr);
        return list;
    }

    // Appends a record of `kind` and answers the key the store gave it.
    std::int32_t Append(HSTORELIST list, std::uint8_t kind, std::int32_t frameKey)
    {
        std::uint8_t* element = nullptr;
        // Inserting leaves the new element locked, and the pointer into it is used until the
        // unlock below. The store has already written the key into the record by then.
        EXPECT_EQ(FSInsertElements(list, -2, 1, 1, &element), lc::kNoErr);
        auto* seg = reinterpret_cast<SEGMENT*>(element);
        SetSegKind(seg, kind);
        seg->contentKey = -1;
        seg->frameKey = frameKey;
        // The key has to be read before the unlock, after which the pointer must not be used.
        const std::int32_t key = seg->key;
        EXPECT_EQ(MarkListDirty(list), lc::kNoErr);
        EXPECT_EQ(UnlockListRecord(list), lc::kNoErr);
        return key;
    }

    // The frame is a loose record outside the store; just its flag and keys matter to the lookups.
    // A frame key of -1 means that it is not itself the content of a frame.
    SEGMENT MakeFrame(std::int32_t contentKey, std::int32_t ownKey)
    {
        SEGMENT frame = ZeroSegment(kSegKindBox);
        frame.frameFlags = kFrameIsFrame;
        frame.contentKey = contentKey;
        frame.frameKey = -1;
        frame.key = ownKey;
        return frame;
    }

    HSTORE m_store = 0;
    HSTORELIST m_contents = 0;
    HSTORELIST m_otherType = 0;
};

TEST_F(SegmentStore, FrameAndContentFindEachOtherByKey)
{
    // The frame itself sits in the same list here, which is enough to look it up by key.
    const std::int32_t other = Append(m_contents, kSegKindLine, -1);
    // The frame goes in before its content, because the content record needs the frame's key. The
    // line record in front keeps both away from the first position, so a lookup that simply took
    // the first element would fail.
    const std::int32_t frameKey = Append(m_contents, kSegKindBox, -1);
    const std::int32_t contentKey = Append(m_contents, kSegKindText, frameKey);
    ASSERT_NE(other, contentKey);

    const SEGMENT frame = MakeFrame(contentKey, frameKey);
    SEGMENT* content = LockFrameContent(&frame, m_contents);
    ASSERT_NE(content, nullptr);
    const std::int32_t foundContent = content->key;   // copied out of the packed record
    EXPECT_EQ(foundContent, contentKey);
    EXPECT_EQ(GetSegKind(*content), kSegKindText);

    // The content is copied while it is locked, since the next step needs its frame key after the
    // lock has been released.
    const SEGMENT contentCopy = *content;
    EXPECT_EQ(UnlockListRecord(m_contents), lc::kNoErr);
    // The way back: the copy's frame key leads to the frame record in the same list.
    SEGMENT* holder = LockContentFrame(&contentCopy, m_contents);
    ASSERT_NE(holder, nullptr);
    const std::int32_t foundFrame = holder->key;
    EXPECT_EQ(foundFrame, frameKey);
    EXPECT_EQ(UnlockListRecord(m_contents), lc::kNoErr);
}

TEST_F(SegmentStore, LockFrameContentRefusesWhatIsNoFilledFrame)
{
    const std::int32_t contentKey = Append(m_contents, kSegKindText, -1);
    struct Case {
        std::uint16_t frameFlags;
        std::int32_t contentKey;
        bool useContentList;
        bool useOtherType;
        const char* what;
    };
    // Each row spoils one condition and keeps the others valid where it can, so a refusal points
    // to that condition. The key raised by 1000 misses because the list holds a single record.
    const Case cases[] = {
        {0, contentKey, true, false, "not a frame"},
        {kFrameIsFrame, -1, true, false, "empty frame"},
        {kFrameIsFrame, contentKey + 1000, true, false, "key not in the list"},
        {kFrameIsFrame, contentKey, false, false, "no list"},
        {kFrameIsFrame, contentKey, false, true, "a list of other records"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SEGMENT frame = MakeFrame(c.contentKey, 1);
        frame.frameFlags = c.frameFlags;
        // With both switches off the handle is 0, the row without a list.
        const HSTORELIST list = c.useContentList ? m_contents : (c.useOtherType ? m_otherType : 0);
        EXPECT_EQ(LockFrameContent(&frame, list), nullptr);
    }
    EXPECT_EQ(LockFrameContent(nullptr, m_contents), nullptr);

    SEGMENT notContent = ZeroSegment(kSegKindText);
    // A text record with frame key -1 belongs to no frame, so the lookup fails although the list
    // is valid.
    notContent.frameKey = -1;
    EXPECT_EQ(LockContentFrame(&notContent, m_contents), nullptr);
    EXPECT_EQ(LockContentFrame(nullptr, m_contents), nullptr);
}

TEST_F(SegmentStore, MarkListDirtySetsTheChangedBit)
{
    // A list that has just been made counts as unchanged, which gives the later check for 1 a
    // known start.
    EXPECT_EQ(FSListChanged(m_otherType), 0);
    std::uint8_t* element = nullptr;
    ASSERT_EQ(FSInsertElements(m_otherType, -2, 1, 1, &element), lc::kNoErr);
    EXPECT_EQ(MarkListDirty(m_otherType), lc::kNoErr);
    // The change is read in two ways, as a bit in the list's flags and through the store's own
    // query, and both must agree.
    EXPECT_NE(FSGetListFlags(m_otherType) & kListChanged, 0);
    EXPECT_EQ(FSListChanged(m_otherType), 1);
    EXPECT_EQ(UnlockListRecord(m_otherType), lc::kNoErr);

    // Neither 0 nor a number that was not handed out as a list handle may be accepted; the failure
    // comes back as an error code.
    EXPECT_NE(MarkListDirty(0), lc::kNoErr);
    EXPECT_NE(MarkListDirty(0x7FFF1234), lc::kNoErr);
}

}  // namespace
