/*
 * Marks the text blocks whose areas meet an object's wrap boundary, then works out again the area
 * each marked block leaves free for text. The two halves share the kSegRecompose flag on the
 * segments and the publication's rewrapPending flag, so marking has to come before a recompute.
 * For a block, the boundaries of the page and master objects are mapped into the block's own space
 * and clipped out of its rectangle, and what remains is stored as a point list on the segment and
 * in its story's block record. Stories are recomposed only when such a list really changed. Pages
 * that are not current are wrapped by lending their lists to the current publication for a while.
 */
#include "tools/TextWrap.h"

#include "compose/ComposedRecords.h"
#include "compose/FreeIntervals.h"
#include "compose/WrapContours.h"
#include "foundation/Matrix.h"
#include "store/FrameContent.h"
#include "store/FrameRefit.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/Predicates.h"
#include "store/PubContext.h"
#include "store/SegXformStore.h"
#include "store/SpreadMasters.h"
#include "store/services/ComposeServices.h"
#include "store/services/ToolsServices.h"
#include "text/Story.h"
#include "tools/TextWrapBoundary.h"
#include "tools/ToolTransform.h"
#include "view/MouseTracking.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The publication's pending flag: set by every mark, cleared by ClearWrapMarks and
// RecomputePageTextWrap.
void SetPending(bool pending)
{
    CurrentPubChange()->rewrapPending = pending ? 1 : 0;
}

bool IsTextBlock(const SEGMENT& seg) { return GetSegKind(seg) == kSegKindText; }
bool IsDeleted(const SEGMENT& seg) { return (seg.flags & kSegDeleted) != 0; }
bool IsMarked(const SEGMENT& seg) { return (seg.flags & kSegRecompose) != 0; }
bool IsProxy(const SEGMENT& seg) { return (seg.frameFlags & kFrameIsContent) != 0; }
bool IsFrameSeg(const SEGMENT& seg) { return (seg.frameFlags & kFrameIsFrame) != 0; }
// Text blocks do not count as obstacles even when they carry a wrap mode, so two overlapping
// blocks do not push each other's text.
bool PushesText(const SEGMENT& seg)
{
    return !IsTextBlock(seg) && seg.wrapMode != kWrapModeNone && GetSegKind(seg) != kSegKindNone;
}
// Both -1 and 0 stand for "no list", so stored ids have to go through this test and not a plain
// comparison with -1.
bool HasList(std::int16_t id) { return id != -1 && id != 0; }

// A pair of objects counts for the wrap when neither keeps its wrap to its own layer, or both
// lie on one layer.
bool LayersMeet(const SEGMENT& a, const SEGMENT& b)
{
    // The flag on one of the two objects is enough to demand a common layer.
    const bool own = ((a.frameFlags | b.frameFlags) & kFrameWrapOwnLayer) != 0;
    return !own || a.layerKey == b.layerKey;
}

lc::ErrCode ReadSeg(HSTORELIST list, std::int32_t index, SEGMENT* out)
{
    return FSReadBytes(list, index, 1, out);
}

std::int32_t SegCount(HSTORELIST list)
{
    // An absent list counts as empty, which lets the loops below take a null master list without a
    // test of their own.
    return list == 0 ? 0 : static_cast<std::int32_t>(FSGetListElementCount(list));
}

// Changes element `index` of `list` in place, when it still holds the object `key`.
template <typename Change>
lc::ErrCode ChangeSeg(HSTORELIST list, std::int32_t index, std::int32_t key, Change change)
{
    // The read leaves the element held, so both the refusal and the normal path must release it.
    std::uint8_t* element = nullptr;
    if (lc::ErrCode err = FSReadElement(list, index, &element, nullptr); err != lc::kNoErr)
        return err;
    SEGMENT seg;
    std::memcpy(&seg, element, sizeof seg);
    // An index can go stale when the list shifts. The key shows whether the slot still holds the
    // object the caller means, and a mismatch leaves the slot untouched.
    if (seg.key != key) {
        lc::IgnoreCode(FSReleaseElement(list), "the refusal is what counts");
        return lc::Fail(lc::kErrRefused);
    }
    change(&seg);
    std::memcpy(element, &seg, sizeof seg);
    FSSetListChanged(list);
    lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(list));
    // The release happens even when marking the block modified failed, and the earlier code is the
    // one returned.
    if (lc::ErrCode released = FSReleaseElement(list); err == lc::kNoErr)
        err = released;
    return err;
}

}  // namespace

// Yields the wrap boundary in page coordinates. Rectangle mode builds four corners from the bounds
// and the standoffs; other modes read the stored points, which are relative to the top-left of the
// bounds. *out is meaningful only when kNoErr is returned, because a failed read can leave
// placeholder points in it.
lc::ErrCode BoundaryOutline(const SEGMENT& seg, HSTORE store, WrapOutline* out)
{
    out->clear();
    const SegXformContext xctx = GetCurrentSegXformContext();
    if (seg.wrapMode == kWrapModeRect) {
        // For a transformed object the standoffs are added to the untransformed rectangle and the
        // corners go through the matrix afterwards, so the margin turns and scales together with
        // the object.
        ShortRect base = seg.bounds;
        if (SegHasXform(seg)) {
            if (lc::ErrCode err = GetSegBaseBounds(xctx, &seg, &base); err != lc::kNoErr)
                return err;
        }
        // The standoffs are ordered left, right, top, bottom. With left 100, right 200 and
        // standoffs 10 and 20 the boundary runs from 90 to 220.
        const std::int16_t s0 = seg.wrapStandoffs[0], s1 = seg.wrapStandoffs[1];
        const std::int16_t s2 = seg.wrapStandoffs[2], s3 = seg.wrapStandoffs[3];
        const std::int32_t l = base.left - s0, r = base.right + s1;
        const std::int32_t t = base.top - s2, b = base.bottom + s3;
        *out = {{l, t}, {r, t}, {r, b}, {l, b}};
        if (SegHasXform(seg)) {
            FIXMATRIX m;
            if (lc::ErrCode err = GetSegMatrix(xctx, &seg, &m); err != lc::kNoErr)
                return err;
            for (WrapPoint& p : *out) {
                // The corners were computed in 32 bits and can leave the 16-bit range: 32760 plus
                // a standoff of 20 gives 32780, which is held to 32767 here instead of wrapping
                // round to a negative value.
                ShortPoint q{static_cast<std::int16_t>(std::clamp(p.x, -32767, 32767)),
                             static_cast<std::int16_t>(std::clamp(p.y, -32767, 32767))};
                if (!XformPointChecked(q, m))
                    return lc::Fail(lc::kErrRefused);
                p = {q.h, q.v};
            }
        }
        return lc::kNoErr;
    }
    const std::int16_t id = seg.wrapListId;
    if (!HasList(id))
        return lc::Fail(lc::kErrRefused);
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, id, 0, &list); err != lc::kNoErr)
        return err;
    lc::ErrCode err = lc::kNoErr;
    if (FSGetListType(list) != kPointRecordType) {
        err = lc::Fail(kErrStoreWrongType);
    } else {
        const std::uint32_t n = FSGetListElementCount(list);
        std::vector<ShortPoint> points(n);
        if (n > 0)
            err = FSReadBytes(list, 0, n, points.data());
        const ShortRect bounds = seg.bounds;
        for (const ShortPoint& p : points)
            out->push_back({p.h + bounds.left, p.v + bounds.top});
    }
    if (lc::ErrCode closed = FSCloseList(list); err == lc::kNoErr)
        err = closed;
    // An empty list is refused, so a caller that gets kNoErr has at least one point to work with.
    if (err == lc::kNoErr && out->empty())
        err = lc::Fail(lc::kErrRefused);
    return err;
}

namespace {

// The block's own space: its untransformed rectangle's top-left as origin, and for a
// transformed block the inverse of its matrix.
struct BlockSpace {
    // In page coordinates: the bounds of an untransformed block, or the base rectangle, before the
    // matrix, of a transformed one.
    ShortRect rect{};
    bool transformed = false;
    // Filled only when `transformed` is true; MapIntoBlock does not read it otherwise.
    DMATRIX inverse{};
};

lc::ErrCode GetBlockSpace(const SEGMENT& block, BlockSpace* out)
{
    out->rect = block.bounds;
    out->transformed = SegHasXform(block);
    if (!out->transformed)
        return lc::kNoErr;
    const SegXformContext xctx = GetCurrentSegXformContext();
    if (lc::ErrCode err = GetSegBaseBounds(xctx, &block, &out->rect); err != lc::kNoErr)
        return err;
    FIXMATRIX m;
    if (lc::ErrCode err = GetSegMatrix(xctx, &block, &m); err != lc::kNoErr)
        return err;
    FixToDMatrixInverse(m, out->inverse);
    return lc::kNoErr;
}

// Takes page points through the inverse matrix, if there is one, and then makes them relative to
// the rectangle's top-left. For an untransformed block at left 100, top 50, the page point (150,
// 80) becomes (50, 30).
WrapObstacle MapIntoBlock(const WrapOutline& page, const BlockSpace& space)
{
    WrapOutline mapped;
    mapped.reserve(page.size());
    for (const WrapPoint& p : page) {
        double x = p.x, y = p.y;
        if (space.transformed) {
            const DMATRIX& m = space.inverse;
            // Both results are computed before x and y are overwritten, because ny still needs the
            // old x.
            const double nx = m.a * x + m.c * y + m.tx;
            const double ny = m.b * x + m.d * y + m.ty;
            x = nx;
            y = ny;
        }
        mapped.push_back({static_cast<std::int32_t>(std::lround(x)) - space.rect.left,
                          static_cast<std::int32_t>(std::lround(y)) - space.rect.top});
    }
    return WrapObstacleFromOutline(std::move(mapped));
}

// Whether two point lists hold the same points in the same order.
lc::ErrCode SamePointLists(HSTORE store, std::int16_t a, std::int16_t b, bool* same)
{
    *same = false;
    // The comparison depends on order: the same polygon stored from another starting point counts
    // as different and leads to a recomposition.
    std::vector<ShortPoint> pa, pb;
    for (auto [id, pts] : {std::pair{a, &pa}, std::pair{b, &pb}}) {
        HSTORELIST list = 0;
        if (lc::ErrCode err = FSOpenList(store, id, 0, &list); err != lc::kNoErr)
            return err;
        const std::uint32_t n = FSGetListElementCount(list);
        pts->resize(n);
        lc::ErrCode err = n > 0 ? FSReadBytes(list, 0, n, pts->data()) : lc::kNoErr;
        if (lc::ErrCode closed = FSCloseList(list); err == lc::kNoErr)
            err = closed;
        if (err != lc::kNoErr)
            return err;
    }
    *same = pa.size() == pb.size() &&
            std::equal(pa.begin(), pa.end(), pb.begin(),
                       [](const ShortPoint& x, const ShortPoint& y) { return x == y; });
    return lc::kNoErr;
}

// Gives the block's record in its story's block list the wrap list `id`; with recompose the
// record and the story are marked for composition.
lc::ErrCode UpdateBlockRecordWrap(const SEGMENT& block, std::int16_t id, bool recompose)
{
    const std::int32_t storyId = block.text.storyId;
    // A block without a story has no record to update, which is a success and not an error.
    if (storyId == -1)
        return lc::kNoErr;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* storage = nullptr;
    if (lc::ErrCode err = OpenStoryStorage(&ctx, storyId, 1, &storage); err != lc::kNoErr)
        return err;
    lc::ErrCode err = lc::kNoErr;
    const HSTORELIST blocks = storage->lists[kSlotBlocks];
    const std::int32_t index = blocks == 0 ? -1 : FSIndexOfId(blocks, block.text.blockEntryId);
    if (index >= 0) {
        std::uint8_t* element = nullptr;
        err = FSReadElement(blocks, index, &element, nullptr);
        if (err == lc::kNoErr) {
            StoryBlockRecord record;
            std::memcpy(&record, element, sizeof record);
            // When the id is the same and no recomposition is asked for, the record is not
            // written, so the story's list is not marked as changed for nothing.
            if (record.blockListId != id || recompose) {
                record.blockListId = id;
                if (recompose)
                    record.flags |= kBlockRecompose;
                std::memcpy(element, &record, sizeof record);
                FSSetListChanged(blocks);
                err = FSMarkModified(FSGetListCurrentBlock(blocks));
            }
            if (lc::ErrCode released = FSReleaseElement(blocks); err == lc::kNoErr)
                err = released;
        }
    }
    // The story's flag is set even when the block has no record in the list, and it has to be set
    // before the storage is closed below.
    if (err == lc::kNoErr && recompose)
        storage->flags = static_cast<std::int16_t>(storage->flags | kStoryNeedsCompose);
    if (lc::ErrCode closed = CloseStoryStorage(storage); err == lc::kNoErr)
        err = closed;
    return err;
}

// The frame that holds a content, in the page list; -1 when none.
std::int32_t FindByKey(HSTORELIST list, std::int32_t key, SEGMENT* out)
{
    const std::int32_t n = SegCount(list);
    for (std::int32_t i = 0; i < n; ++i) {
        // Finds a segment of any kind by its key, not just a frame. An element that cannot be read
        // is passed over. When -1 is returned, *out may hold some other segment and must not be
        // used.
        if (ReadSeg(list, i, out) == lc::kNoErr && out->key == key)
            return i;
    }
    return -1;
}

// The pending flag is raised only once the mark is really stored, so a refused change does not
// announce a pass for this block.
void MarkSeg(HSTORELIST list, std::int32_t index, const SEGMENT& seg)
{
    if (ChangeSeg(list, index, seg.key, [](SEGMENT* s) { s->flags |= kSegRecompose; }) ==
        lc::kNoErr)
        SetPending(true);
}

}  // namespace

// Touching edges do not count as an overlap: a rectangle whose right is 100 and one whose left is
// 100 stay apart.
bool RectsOverlapStrict(const ShortRect& a, const ShortRect& b)
{
    return a.left < b.right && a.top < b.bottom && b.left < a.right && b.top < a.bottom;
}

// Gives the page rectangle around the wrap boundary. In rectangle mode it comes from
// BoundaryOutline and the current store, and `openIt` and `list` are ignored; they matter only for
// a stored point list.
lc::ErrCode GetWrapBoundaryBounds(const SEGMENT* seg, bool openIt, HSTORELIST list,
                                  ShortRect* out)
{
    if (!seg || !out)
        return lc::Fail(lc::kErrRefused);
    if (seg->wrapMode == kWrapModeRect) {
        WrapOutline outline;
        if (lc::ErrCode err = BoundaryOutline(*seg, CurrentPub().store, &outline);
            err != lc::kNoErr)
            return err;
        const WrapObstacle o = WrapObstacleFromOutline(std::move(outline));
        // Standoffs can push the edges past 16 bits. The rectangle is refused then, since a
        // narrowed value would change sign and overlap the wrong blocks.
        if (o.left < -32767 || o.right > 32767 || o.top < -32767 || o.bottom > 32767)
            return lc::Fail(lc::kErrRefused);
        *out = ShortRect(static_cast<std::int16_t>(o.left), static_cast<std::int16_t>(o.top),
                         static_cast<std::int16_t>(o.right), static_cast<std::int16_t>(o.bottom));
        return lc::kNoErr;
    }
    const std::int16_t id = seg->wrapListId;
    if (!HasList(id))
        return lc::Fail(lc::kErrRefused);
    return GetPointListBounds(seg, id, openIt, list, out, true);
}

// Gives the part of the block that its text fills, measured by the text depth and not by the
// block's height. With null arguments *out stays as it was.
void GetTextBlockTextBounds(const SEGMENT* block, ShortRect* out)
{
    if (!block || !out)
        return;
    ShortRect r = block->bounds;
    if (SegHasXform(*block)) {
        const SegXformContext xctx = GetCurrentSegXformContext();
        ShortRect base;
        FIXMATRIX m;
        if (GetSegBaseBounds(xctx, block, &base) == lc::kNoErr &&
            GetSegMatrix(xctx, block, &m) == lc::kNoErr) {
            // The depth runs along the block's own vertical axis, so it is applied before the
            // matrix. For a rotated block the result is the page rectangle around the turned text
            // area. If the base rectangle or the matrix cannot be had, the plain bounds with the
            // same depth serve instead.
            base.bottom = static_cast<std::int16_t>(base.top + block->text.depth);
            XformRectBounds(m, base, r);
            *out = r;
            return;
        }
    }
    r.bottom = static_cast<std::int16_t>(r.top + block->text.depth);
    *out = r;
}

// The arguments are not interchangeable: `a` gives the text area and `b` the wrap boundary. A
// boundary or area that cannot be determined counts as no overlap, so such a pair marks nothing.
std::int16_t WrapAreaOverlaps(const SEGMENT* a, const SEGMENT* b, bool useStoredArea,
                              const ShortRect* rect)
{
    if (!a || !b)
        return 0;
    ShortRect area{};
    if (useStoredArea) {
        if (rect) {
            area = *rect;
        } else {
            area = a->bounds;
            // A depth limit of zero or less sets no limit and the full bounds are used. With top
            // 50 and a limit of 200 the area ends at 250, however tall the block is.
            const std::int16_t depth = WrapDepthLimit(*a);
            if (depth > 0)
                area.bottom = static_cast<std::int16_t>(area.top + depth);
        }
    } else if (IsTextBlock(*a) && HasList(a->text.frameShapeListId)) {
        if (GetPointListBounds(a, a->text.frameShapeListId, true, 0, &area, true) != lc::kNoErr)
            return 0;
    } else {
        GetTextBlockTextBounds(a, &area);
    }
    ShortRect boundary{};
    if (GetWrapBoundaryBounds(b, true, 0, &boundary) != lc::kNoErr)
        return 0;
    return RectsOverlapStrict(area, boundary) ? 1 : 0;
}

// Works in two directions. A text block that is not a frame is itself marked when some object on
// the page or the shown master pushes into it. Any other object marks the page's text blocks that
// its boundary meets. Nothing is wrapped here; RecomputePageTextWrap does that later.
void MarkWrapAffectedBlocks(const SEGMENT* object, bool includeSelected, bool useStoredArea)
{
    const DocumentState& g = CurrentPub();
    if (!object || g.pageObjects == 0)
        return;
    const HSTORELIST page = g.pageObjects;
    // Hidden master items push no text, so their list is replaced by an empty one.
    const HSTORELIST master =
        (g.page.flags & kPageMasterItemsShown) != 0 ? g.masterObjects : HSTORELIST{0};
    const std::int32_t pageCount = SegCount(page);

    if (IsTextBlock(*object) && !IsFrameSeg(*object)) {
        if (IsMarked(*object))
            return;
        SEGMENT block;
        // The caller's segment may be an older copy. The stored one is looked up for its index,
        // which marking needs, and for its current mark.
        const std::int32_t at = FindByKey(page, object->key, &block);
        if (at < 0 || IsMarked(block))
            return;
        for (HSTORELIST list : {page, master}) {
            const std::int32_t n = SegCount(list);
            for (std::int32_t i = 0; i < n; ++i) {
                SEGMENT e;
                if (ReadSeg(list, i, &e) != lc::kNoErr)
                    return;
                if (!PushesText(e) || IsDeleted(e) || !LayersMeet(*object, e))
                    continue;
                if (!includeSelected && IsSegmentSelected(e))
                    continue;
                if (GetSegKind(e) == kSegKindGroup && e.groupKey == object->groupKey)
                    continue;
                if (WrapAreaOverlaps(object, &e, useStoredArea, nullptr)) {
                    // One obstacle is enough, because the wrap later goes through all objects
                    // again for a marked block.
                    MarkSeg(page, at, block);
                    return;
                }
            }
        }
        return;
    }

    if (object->wrapMode == kWrapModeNone)
        return;
    // An object on a master page can affect blocks on many pages, so its boundary is also gathered
    // in the settings, apart from the marks on this page.
    if (IsOnMasterPage(g.settings))
        AccumulateRewrapArea(object);
    for (std::int32_t i = 0; i < pageCount; ++i) {
        SEGMENT e;
        if (ReadSeg(page, i, &e) != lc::kNoErr)
            return;
        if (IsProxy(e) || !IsTextBlock(e) || IsFrameSeg(e) || IsDeleted(e) ||
            !LayersMeet(*object, e) || e.key == object->key)
            continue;
        // A marked block needs no overlap test. The pending flag is raised for it only when the
        // object carries a mark too.
        if (IsMarked(e)) {
            if (IsMarked(*object))
                SetPending(true);
            continue;
        }
        if (!includeSelected && IsSegmentSelected(e))
            continue;
        // The members of a group do not wrap around their own group. The test for -1 is needed
        // because a group and a block that both hold -1 would otherwise look like members of one
        // group.
        if (GetSegKind(*object) == kSegKindGroup && e.groupKey == object->groupKey &&
            e.groupKey != -1)
            continue;
        if (WrapAreaOverlaps(&e, object, useStoredArea, nullptr))
            MarkSeg(page, i, e);
    }
}

// Gathers wrap boundaries in pendingWrapRect over several calls. A kind of 0 means nothing has
// been gathered yet, so the first boundary replaces the rectangle and later ones are added to it.
void AccumulateRewrapArea(const SEGMENT* object)
{
    ShortRect bounds{};
    if (!object || GetWrapBoundaryBounds(object, true, 0, &bounds) != lc::kNoErr)
        return;
    CurrentPubChange change;
    DEFAULTSREC& s = change->settings;
    if (s.pendingWrapKind == 0) {
        s.pendingWrapRect = bounds;
        // Uses the same numbering as the side in SkipsPage. In a double-sided publication that is
        // not facing, page 4 gives 1 and page 5 gives 2; facing pages give 3. The kind is set with
        // the first boundary and not changed by later ones.
        s.pendingWrapKind = IsFacing(s)                                  ? std::uint16_t{3}
                            : IsDoubleSided(s) && s.currentPage % 2 == 0 ? std::uint16_t{1}
                                                                         : std::uint16_t{2};
        return;
    }
    ShortRect area = s.pendingWrapRect;
    area += bounds;
    s.pendingWrapRect = area;
}

// Takes the marks off the page's objects and the frame contents and then lowers the pending flag.
// No block is wrapped, so the blocks keep the areas they had.
void ClearWrapMarks()
{
    const DocumentState& g = CurrentPub();
    for (HSTORELIST list : {g.pageObjects, g.frameContents}) {
        const std::int32_t n = SegCount(list);
        for (std::int32_t i = 0; i < n; ++i) {
            SEGMENT e;
            if (ReadSeg(list, i, &e) != lc::kNoErr)
                break;
            if (IsMarked(e))
                lc::IgnoreCode(ChangeSeg(list, i, e.key,
                                         [](SEGMENT* s) { s->flags &= ~kSegRecompose; }),
                               "a mark left set is re-wrapped once more, no harm");
        }
    }
    SetPending(false);
}

bool TextWrapPending()
{
    return CurrentPub().rewrapPending != 0;
}

void RecomputePendingTextWrap()
{
    if (TextWrapPending())
        lc::IgnoreCode(RecomputePageTextWrap(), "the blocks stay marked for the next pass");
}

// Settles which of two point lists the block keeps and deletes the other. The old id stays when
// the points are equal, which spares a recomposition. With old list 12 and new list 15, equal
// points keep 12 and delete 15; different points keep 15, delete 12 and mark the story. If a code
// comes back before the segment is changed, both lists still exist and the new one remains the
// caller's to delete.
lc::ErrCode StoreTextBlockWrap(std::int32_t index, SEGMENT* block, HSTORELIST list,
                               std::int16_t oldId, std::int16_t newId, std::int16_t top,
                               std::int16_t depth, bool* storyMarked)
{
    if (storyMarked)
        *storyMarked = false;
    if (!block || list == 0)
        return lc::Fail(lc::kErrRefused);
    HSTORE store = CurrentPub().store;
    const bool hadOld = HasList(oldId);
    const bool changedArea = HasList(newId);
    std::int16_t keep = -1;
    bool polygonChanged = false;
    // Without a list the whole rectangle is free. Gaining or losing a list is therefore a change
    // of shape, while having none before and after is not.
    if (!hadOld && !changedArea) {
        keep = -1;
    } else if (!hadOld) {
        keep = newId;
        polygonChanged = true;
    } else if (!changedArea) {
        keep = -1;
        polygonChanged = true;
    } else {
        bool same = false;
        if (lc::ErrCode err = SamePointLists(store, oldId, newId, &same); err != lc::kNoErr)
            return err;
        keep = same ? oldId : newId;
        polygonChanged = !same;
    }

    // The offset only has a meaning together with a list. Without one it is stored as 0, and a
    // negative top is raised to 0.
    const std::int16_t topOffset = HasList(keep) ? std::max<std::int16_t>(top, 0) : 0;
    // The stored segment is changed first and the caller's copy follows only on success, so the
    // copy shows whether the change took hold. Clearing the mark in the same change takes the
    // block out of the next pass.
    if (lc::ErrCode err = ChangeSeg(list, index, block->key,
                                    [&](SEGMENT* s) {
                                        s->text.frameShapeListId = keep;
                                        s->text.reserved50 = static_cast<std::uint16_t>(topOffset);
                                        s->text.reserved52 = static_cast<std::uint16_t>(depth);
                                        s->flags &= ~kSegRecompose;
                                    });
        err != lc::kNoErr)
        return err;
    block->text.frameShapeListId = keep;
    block->text.reserved50 = static_cast<std::uint16_t>(topOffset);
    block->text.reserved52 = static_cast<std::uint16_t>(depth);
    block->flags &= ~kSegRecompose;

    // The list nothing names any more.
    std::int16_t drop = -1;
    if (hadOld && keep != oldId)
        drop = oldId;
    else if (changedArea && keep != newId)
        drop = newId;
    // The story's record is pointed at the kept list before the other one is deleted, so that
    // after a successful call neither the segment nor the record names a list that is gone.
    lc::ErrCode err = UpdateBlockRecordWrap(*block, keep, polygonChanged);
    if (err == lc::kNoErr && storyMarked)
        *storyMarked = polygonChanged;
    if (lc::ErrCode dropped = DeleteListById(store, &drop); err == lc::kNoErr)
        err = dropped;
    return err;
}

namespace {

// Wraps one block: checks that the index still fits, clips each obstacle out of a region of the
// block's size, turns the rest into a point list and hands it to StoreTextBlockWrap. An error
// before that last step leaves the block with its old list and its mark, so a later pass can try
// again.
lc::ErrCode WrapBlock(std::int32_t index, SEGMENT* block, HSTORELIST list,
                      std::int16_t includeMaster, bool* storyMarked)
{
    *storyMarked = false;
    if (!block || list == 0 || !IsTextBlock(*block))
        return lc::Fail(lc::kErrRefused);
    const DocumentState& g = CurrentPub();
    HSTORE store = g.store;
    {
        SEGMENT stored;
        if (lc::ErrCode err = ReadSeg(list, index, &stored); err != lc::kNoErr)
            return err;
        if (stored.key != block->key)
            return lc::Fail(lc::kErrRefused);
    }
    const std::int16_t oldId = block->text.frameShapeListId;
    // A text block in a frame whose shape is not a plain rectangle keeps the frame's outline:
    // the frame refit makes it, and the wrap does not replace it.
    if ((block->frameFlags & kFrameIsContent) != 0 && HasList(oldId) &&
        block->frameKey != -1) {
        SEGMENT frame;
        // Only the mark is removed in this case; the stored outline, the story and the caller's
        // copy stay as they are.
        if (FindByKey(list, block->frameKey, &frame) >= 0 && ShapeNeedsOutline(&frame))
            return ChangeSeg(list, index, block->key,
                             [](SEGMENT* s) { s->flags &= ~kSegRecompose; });
    }

    BlockSpace space;
    if (lc::ErrCode err = GetBlockSpace(*block, &space); err != lc::kNoErr)
        return err;
    const std::int32_t width = space.rect.right - space.rect.left;
    const std::int32_t height = space.rect.bottom - space.rect.top;
    // The region is as large as the untransformed block and has its origin at the block's
    // top-left, so a rotated block is clipped just like an upright one.
    WrapWorkRecord work;
    InitWrapWork(&work, static_cast<std::int16_t>(std::clamp(width, 0, 32767)),
                 static_cast<std::int16_t>(std::clamp(height, 0, 32767)));

    // A block without width or height is not clipped. It ends up with no new list, and an old one
    // is dropped by the store step.
    if (height > 0 && width > 0) {
        // Blocks on the pasteboard ignore master items but still wrap around the objects in their
        // own list.
        const bool masters = includeMaster != 0 && g.masterObjects != 0 &&
                             !IsSegOnPasteboard(block);
        for (HSTORELIST objects : {list, masters ? g.masterObjects : HSTORELIST{0}}) {
            const std::int32_t n = SegCount(objects);
            // The loop ends as soon as the region has no height left, since further obstacles have
            // nothing to take away.
            for (std::int32_t i = 0; i < n && work.areaBottom > 0; ++i) {
                SEGMENT e;
                if (lc::ErrCode err = ReadSeg(objects, i, &e); err != lc::kNoErr)
                    return err;
                if (!PushesText(e) || IsDeleted(e) || e.key == block->key)
                    continue;
                if (block->frameKey != -1 && e.key == block->frameKey)
                    continue;   // the frame that holds the block
                // A group does not push the text of a block that belongs to it.
                if (GetSegKind(e) == kSegKindGroup && e.groupKey == block->groupKey)
                    continue;
                if ((e.frameFlags & kFrameWrapOwnLayer) != 0 && e.layerKey != block->layerKey)
                    continue;
                const std::uint8_t mode = e.wrapOption;
                if (mode != 1 && mode != 2 && mode != 4 && mode != 8)
                    continue;   // clips nothing
                WrapOutline outline;
                // An object whose outline cannot be built is left out, so that one bad boundary
                // does not stop the whole block from being wrapped. Errors while clipping do end
                // the work.
                if (BoundaryOutline(e, store, &outline) != lc::kNoErr)
                    continue;   // no boundary to wrap around
                const WrapObstacle obstacle = MapIntoBlock(outline, space);
                if (SkipWrapObstacle(&work, obstacle, mode))
                    continue;
                lc::ErrCode err = lc::kNoErr;
                if (mode == 1)
                    err = ClipWrapRegionMode1(&work, obstacle);
                else if (mode == 2)
                    err = ClipWrapRegionMode2(&work, obstacle);
                else
                    err = ClipWrapRegionAround(&work, obstacle, mode);
                if (err != lc::kNoErr)
                    return err;
            }
        }
    }

    std::int16_t newId = -1;
    // If no obstacle changed the region, the id stays -1 and the block uses its plain rectangle.
    if (work.changed && height > 0) {
        if (lc::ErrCode err = FinishWrapRegion(&work, store, &newId); err != lc::kNoErr)
            return err;
    }
    const std::int16_t top = WrapRegionTop(work, kMinFreeStretch);
    lc::ErrCode err = StoreTextBlockWrap(index, block, list, oldId, newId, top, work.depthLimit,
                                         storyMarked);
    // The block's copy tells how far the store step got. If it names the new list, that list is in
    // use and must stay; if not, the list made above has no owner and is deleted here.
    if (err != lc::kNoErr && HasList(newId) && block->text.frameShapeListId != newId)
        lc::IgnoreCode(DeleteListById(store, &newId), "the first code wins");
    return err;
}

}  // namespace

// Drops the answer on whether the story was marked. The story still carries its flag, but the
// caller has to see to the composition itself.
lc::ErrCode WrapTextAroundSeg(std::int32_t index, SEGMENT* block, HSTORELIST list,
                              std::int16_t includeMaster)
{
    bool storyMarked = false;
    return WrapBlock(index, block, list, includeMaster, &storyMarked);
}

// Runs through the page once and wraps the marked text blocks, refitting the frame instead for a
// block inside one. An error ends the pass with the pending flag still set, so the blocks not yet
// reached are picked up by the next one.
lc::ErrCode RecomputePageTextWrap()
{
    const DocumentState& g = CurrentPub();
    const HSTORELIST page = g.pageObjects;
    const std::int16_t masters = (g.page.flags & kPageMasterItemsShown) != 0 ? 1 : 0;
    bool recompose = false;
    const std::int32_t n = SegCount(page);
    for (std::int32_t i = 0; i < n; ++i) {
        SEGMENT e;
        if (lc::ErrCode err = ReadSeg(page, i, &e); err != lc::kNoErr)
            return err;
        if (!IsTextBlock(e) || !IsMarked(e) || IsDeleted(e))
            continue;
        if (e.frameKey != -1 && !IsFrameSeg(e)) {
            // Inside a frame: the frame is refitted instead; the mark goes first, so that the
            // refit's own recomputation does not come back here.
            if (lc::ErrCode err =
                    ChangeSeg(page, i, e.key, [](SEGMENT* s) { s->flags &= ~kSegRecompose; });
                err != lc::kNoErr)
                return err;
            SEGMENT frame;
            const std::int32_t at = FindByKey(page, e.frameKey, &frame);
            if (at >= 0) {
                // The refit works on the stored frame itself and not on the copy found above, so
                // the element is held for the length of the call and released whatever the refit
                // answers.
                SEGMENT* locked = reinterpret_cast<SEGMENT*>(FSLockElement(page, at, 0));
                if (locked) {
                    lc::ErrCode err = RefitFrameContent(&locked, nullptr, nullptr, 0);
                    lc::IgnoreCode(FSReleaseElement(page), "the refit's code is answered");
                    if (err != lc::kNoErr)
                        return err;
                }
            }
            continue;
        }
        if (IsFrameSeg(e))
            continue;
        SEGMENT copy = e;
        bool storyMarked = false;
        if (lc::ErrCode err = WrapBlock(i, &copy, page, masters, &storyMarked); err != lc::kNoErr)
            return err;
        // The need to recompose is gathered over all blocks, so that composition runs once after
        // the loop, when every area is up to date, and not once per block.
        recompose = recompose || storyMarked;
    }
    // Lowered before composition starts; an error from there does not bring the wrap pass back.
    SetPending(false);
    if (!recompose)
        return lc::kNoErr;
    const ComposeServices* compose = nullptr;
    if (lc::ErrCode err = GetServices(&compose); err != lc::kNoErr)
        return err;
    return compose->recomposeStories(0);
}

// Marks the blocks the object meets as it stands now, and recomputes nothing. RewrapAfterChange
// adds those it meets afterwards, so one pass both frees the text it left and pushes the text it
// reached.
void PrepareRewrap(const SEGMENT* object, bool includeSelected, bool force)
{
    if (!object)
        return;
    // Without `force`, marks of earlier calls are dropped only when SpaceBarUp answers nonzero;
    // otherwise they add up.
    if (force || SpaceBarUp() != 0)
        ClearWrapMarks();
    MarkWrapAffectedBlocks(object, includeSelected, true);
}

lc::ErrCode RewrapAfterChange(const SEGMENT* object, bool includeSelected, bool force)
{
    if (!object)
        return lc::Fail(lc::kErrRefused);
    MarkWrapAffectedBlocks(object, includeSelected, true);
    // When this test fails, the marks and the pending flag stay, and a later
    // RecomputePendingTextWrap can do the work.
    if (TextWrapPending() && (force || SpaceBarUp() != 0))
        return RecomputePageTextWrap();
    return lc::kNoErr;
}

namespace {

// Element `index` of `list` into *out, refused when the list's records are not of its size.
template <typename Record>
lc::ErrCode ReadSized(HSTORELIST list, std::int32_t index, Record* out)
{
    if (FSGetListElementSize(list) != sizeof(Record))
        return lc::Fail(kErrStoreWrongType);
    return FSReadBytes(list, index, 1, out);
}

// The object list that holds the items of master `masterId` (-1 for a page without one; the
// first master record stands for kNoMasterPageId).
lc::ErrCode MasterObjectListOf(HSTORE store, std::int16_t mastersId, std::int32_t masterId,
                               std::int16_t* listId)
{
    *listId = -1;
    if (masterId == -1)
        return lc::kNoErr;
    HSTORELIST masters = 0;
    if (lc::ErrCode err = FSOpenList(store, mastersId, 0, &masters); err != lc::kNoErr)
        return err;
    std::int32_t index = masterId == kNoMasterPageId ? 0 : FSIndexOfId(masters, masterId);
    lc::ErrCode err = lc::kNoErr;
    // A master id that is not found is no error: *listId stays -1 and the page is wrapped without
    // master items.
    if (index >= 0 && index < SegCount(masters)) {
        MasterPageRecord record{};
        err = ReadSized(masters, index, &record);
        if (err == lc::kNoErr)
            *listId = record.page.objectListId;
    }
    if (lc::ErrCode closed = FSCloseList(masters); err == lc::kNoErr)
        err = closed;
    return err;
}

// Whether page number `number` of the page list is passed over for `side`.
bool SkipsPage(const DEFAULTSREC& s, std::int32_t number, std::int32_t index, std::int32_t count,
               std::uint16_t side)
{
    const bool right = (number & 1) != 0;
    // On facing pages an even page is passed over unless it is the last one, and `side` plays no
    // part. With four pages numbered from 1, page 2 is skipped, while page 4 is handled because no
    // odd page follows it.
    if (IsFacing(s))
        return !right && index != count - 1;
    // Side 1 keeps the even pages and side 2 the odd ones; other values skip none.
    if (IsDoubleSided(s))
        return (side == 1 && right) || (side == 2 && !right);
    return false;
}

// Re-wraps the text blocks of one page's object list against the master list `master`.
lc::ErrCode WrapPageAgainstMaster(HSTORELIST page, HSTORELIST master, std::int16_t shown,
                                  const ShortRect* rect)
{
    // The lists stand in for the current page's while the blocks are wrapped.
    HSTORELIST savedPage = 0, savedMaster = 0;
    {
        // WrapBlock takes the master items from the current publication and not from an argument,
        // hence the exchange. The inner scope ends this change object before the wrapping starts.
        CurrentPubChange change;
        savedPage = change->pageObjects;
        savedMaster = change->masterObjects;
        change->pageObjects = page;
        change->masterObjects = master;
    }
    // Errors are kept here and not returned from inside the loop, because the saved lists must be
    // put back on every way out.
    lc::ErrCode first = lc::kNoErr;
    const std::int32_t n = SegCount(page);
    for (std::int32_t i = 0; i < n && first == lc::kNoErr; ++i) {
        SEGMENT e;
        if (lc::ErrCode err = ReadSeg(page, i, &e); err != lc::kNoErr) {
            first = err;
            break;
        }
        // The marks are not looked at: each text block that meets the rectangle is wrapped, or
        // each one on the page when `rect` is null.
        if (!IsTextBlock(e) || IsDeleted(e))
            continue;
        ShortRect area = e.bounds;
        if (WrapDepthLimit(e) > 0)
            area.bottom = static_cast<std::int16_t>(area.top + WrapDepthLimit(e));
        if (rect && !RectsOverlapStrict(area, *rect))
            continue;
        first = WrapTextAroundSeg(i, &e, page, shown);
    }
    CurrentPubChange change;
    change->pageObjects = savedPage;
    change->masterObjects = savedMaster;
    return first;
}

}  // namespace

// Wraps the blocks on a range of pages again after a change to master items. `first` and `last`
// are zero-based positions in the page list, both included; a negative `first` starts at 0 and a
// `last` past the end stops at the last page. The first error ends the run, and pages already done
// keep their new areas. Stories whose areas changed are marked, but no composition is started
// here.
lc::ErrCode ApplyMasterWraps(std::int32_t first, std::int32_t last, std::uint16_t side,
                             const ShortRect* rect)
{
    const DocumentState& g = CurrentPub();
    const DEFAULTSREC s = g.settings;
    const HSTORE store = g.store;
    if (store == 0)
        return lc::Fail(lc::kErrRefused);
    HSTORELIST pages = 0;
    if (lc::ErrCode err = FSOpenList(store, s.pageListId, 0, &pages); err != lc::kNoErr)
        return err;
    const std::int32_t count = SegCount(pages);
    lc::ErrCode result = lc::kNoErr;
    for (std::int32_t index = std::max(first, 0); index <= last && index < count; ++index) {
        // The page number, not the position, decides between left and right: position 2 with a
        // first page number of 5 is page 7, an odd one.
        if (SkipsPage(s, index + s.firstPageNumber, index, count, side))
            continue;
        PageRecord record{};
        if (lc::ErrCode err = ReadSized(pages, index, &record); err != lc::kNoErr) {
            result = err;
            break;
        }
        // The master items: the master's own list, or for a spread whose two pages use
        // different masters a combined list of both, built in the defaults store for the
        // pass and deleted after it.
        std::int32_t leftMaster = record.masterId, rightMaster = record.masterId;
        if (IsFacing(s))
            GetSpreadMasterIds(record.id, false, &leftMaster, &rightMaster);
        // Two lists are merged only when both pages have a master and these differ. Otherwise the
        // list of the page record's own master is used.
        const bool combined = leftMaster != rightMaster && leftMaster != -1 && rightMaster != -1;
        const HSTORE masterStore = combined ? g.defaultsStore : store;
        std::int16_t masterId = -1;
        lc::ErrCode err = combined ? BuildSpreadMasterList(masterStore, &leftMaster, rightMaster,
                                                           &masterId)
                                   : MasterObjectListOf(store, s.masterListId, record.masterId,
                                                        &masterId);
        if (err != lc::kNoErr) {
            result = err;
            break;
        }
        // The current page's own lists are open already: they are used as they stand.
        const bool current = g.pageObjects != 0 && record.id == g.page.id;
        HSTORELIST page = current ? g.pageObjects : HSTORELIST{0};
        HSTORELIST master = 0;
        if (!current)
            err = FSOpenList(store, record.objectListId, 1, &page);
        if (err == lc::kNoErr && masterId != -1)
            err = FSOpenList(masterStore, masterId, 0, &master);
        // With master items hidden on the page, the wrap gets 0 and leaves the master list out,
        // even though it is open.
        const std::int16_t shown = (record.flags & kPageMasterItemsShown) != 0 ? 1 : 0;
        if (err == lc::kNoErr)
            err = WrapPageAgainstMaster(page, master, shown, rect);
        if (master != 0)
            if (lc::ErrCode closed = FSCloseList(master); err == lc::kNoErr)
                err = closed;
        // The combined list exists only for this page, so it is deleted after an error as well,
        // and only once it has been closed above.
        if (combined && masterId != -1)
            if (lc::ErrCode deleted = DeleteListById(masterStore, &masterId); err == lc::kNoErr)
                err = deleted;
        if (!current && page != 0)
            if (lc::ErrCode closed = FSCloseList(page); err == lc::kNoErr)
                err = closed;
        if (err != lc::kNoErr) {
            result = err;
            break;
        }
    }
    if (lc::ErrCode closed = FSCloseList(pages); result == lc::kNoErr)
        result = closed;
    return result;
}

// Fills the wrap entries of the tools table and does nothing for a null table. Functions whose
// signatures fit are entered directly; the others go through small lambdas that fix arguments or
// drop the returned code.
void SetTextWrapEntries(ToolsServices* table)
{
    if (!table)
        return;
    table->wrapTextAroundSeg = &WrapTextAroundSeg;
    table->fitWrapBoundary = &FitWrapBoundaryToBounds;
    table->resizePolygonBase = [](SEGMENT* polygon, const ShortRect* rect) {
        lc::IgnoreCode(ResizePolygonBase(polygon, rect),
                       "the table's entry answers nothing; the polygon keeps its points");
    };
    // Callers through the table cannot choose the options: selected objects are included and the
    // stored area is used.
    table->markWrapAffectedBlocks = [](const SEGMENT* seg) {
        MarkWrapAffectedBlocks(seg, true, true);
    };
    table->recomputePendingTextWrap = &RecomputePendingTextWrap;
    table->applyMasterWraps = [](std::int32_t first, std::int32_t last, std::uint16_t side,
                                 const ShortRect* rect) {
        lc::IgnoreCode(ApplyMasterWraps(first, last, side, rect),
                       "the table's entry answers nothing; the blocks keep their old areas");
    };
    table->recomputePageTextWrap = [] {
        lc::IgnoreCode(RecomputePageTextWrap(), "the table's entry answers nothing; the store "
                                                "keeps the blocks marked for the next pass");
    };
}
