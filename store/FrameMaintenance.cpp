/*
 * Keeps a frame's content, and a text content's counterpart among the page's objects, in step with
 * the frame when it moves, changes size, is selected or has its page tests copied. Most functions
 * here take one path: find the content's list, lock the content under an ElementLock, change it
 * and mark the list dirty; some then carry a text content on to its counterpart. Counterparts are
 * reached through an OwnHandle, because the caller may still hold the frame locked in the same
 * page list. Where writing a counterpart can change the page list, the frame is looked up again by
 * key, as its old pointer may no longer be its record.
 */
#include "store/FrameMaintenance.h"

#include "store/FrameContent.h"
#include "store/FrameFitting.h"
#include "store/FrameInternal.h"
#include "store/FrameOptions.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/Predicates.h"
#include "store/PubContext.h"
#include "store/SegXformStore.h"
#include "store/SegmentAccess.h"
#include "store/Segment.h"
#include "store/services/ToolsServices.h"
#include "store/Threads.h"

#include "foundation/FixedPoint.h"
#include "foundation/ItemTransform.h"
#include "foundation/Matrix.h"

#include <cstring>

using frameinternal::Coord;
using frameinternal::ElementLock;
using frameinternal::OwnHandle;
using frameinternal::PlacedSpace;

namespace {

// Writes a text content into its counterpart in the page list `page` (of ctx's store).
lc::ErrCode SyncCounterpartIn(HSTORE store, HSTORELIST page, SEGMENT* text, bool reassign)
{
    // A content of another kind has no counterpart to write, and a page list of 0 means that none
    // is open; both count as success, so callers need not test the kind first.
    if (GetSegKind(*text) != kSegKindText || page == 0)
        return lc::kNoErr;
    // The lock on the counterpart goes through this handle, so a frame the caller holds locked
    // through `page` stays locked and its pointer stays good.
    OwnHandle own(store, page);
    if (own.Error() != lc::kNoErr)
        return own.Error();
    return SyncSegCounterpart(text, own.Get(), reassign);
}

// The counterpart of a text content gets the same frame-flag bits `bits` (as in `value`).
lc::ErrCode MirrorIntoCounterpart(HSTORE store, HSTORELIST page, const SEGMENT& text,
                                  std::uint16_t bits, std::uint16_t value)
{
    if (GetSegKind(text) != kSegKindText || page == 0)
        return lc::kNoErr;
    OwnHandle own(store, page);
    if (own.Error() != lc::kNoErr)
        return own.Error();
    // A text without a counterpart is no error: there is simply nothing to mirror.
    SEGMENT* counterpart = LockSegCounterpart(&text, own.Get());
    if (!counterpart)
        return lc::kNoErr;
    // Bits outside the mask are kept. With frameFlags 0x0301, bits 0x0200 and value 0 the result
    // is 0x0101; a value of 0x0200 leaves 0x0301.
    counterpart->frameFlags =
        static_cast<std::uint16_t>((counterpart->frameFlags & ~bits) | (value & bits));
    // The code is kept rather than returned at once, so that the record is unlocked on the failing
    // path too.
    lc::ErrCode err = MarkListDirty(own.Get());
    lc::IgnoreCode(UnlockListRecord(own.Get()), "the lock taken just above");
    return err;
}

// Shared body of MarkFrameContentSel and UnmarkFrameContent. The selection of a frame is noted in
// its content as kFrameHolderSelected, while the content's own selection bits are cleared in both
// cases, so frame and content do not both count as selected.
lc::ErrCode SetContentSelMark(const SEGMENT* frame, HSTORELIST list, bool selected)
{
    if (!frame || frame->contentKey == -1 || (frame->frameFlags & kFrameIsFrame) == 0)
        return lc::kNoErr;
    // The lock ends with the function on each return below, and it still holds while the
    // counterpart is written from `content`.
    ElementLock lock(list, LockFrameContent(frame, list));
    SEGMENT* content = lock.Get();
    if (!content)
        return lc::kNoErr;
    if (selected)
        content->frameFlags |= kFrameHolderSelected;
    else
        content->frameFlags =
            static_cast<std::uint16_t>(content->frameFlags & ~kFrameHolderSelected);
    content->flags =
        static_cast<std::uint16_t>(content->flags & ~(kSegSelected | kSegHandlesShown));
    // Marked before the clipboard test, since the content of a clipboard frame has changed as
    // well.
    if (lc::ErrCode err = MarkListDirty(list); err != lc::kNoErr)
        return err;
    if ((frame->frameFlags & kFrameOnClipboard) != 0)
        return lc::kNoErr;   // a clipboard frame's counterpart is not on the page
    const DocumentState& g = CurrentPub();
    // Called last, so that the counterpart is written from the new flags; false leaves the text's
    // page as it is.
    return SyncCounterpartIn(g.store, g.pageObjects, content, false);
}

// Copies one of the frame's tests into the content of every frame of `page` and into the
// counterparts there. `bit` is kFrameLeftPage or kFrameOnPasteboard.
lc::ErrCode SyncContentTestBit(HSTORE store, HSTORELIST page, HSTORELIST contents,
                               std::uint16_t bit)
{
    // The number of objects is read once: the loop changes flags in records but adds and removes
    // none.
    const std::int32_t count = static_cast<std::int32_t>(FSGetListElementCount(page));
    for (std::int32_t i = 0; i < count; ++i) {
        // The frame is worked on as a copy and its element released at once, because
        // MirrorIntoCounterpart later locks another element of this same list.
        SEGMENT frame;
        {
            const auto* seg = reinterpret_cast<const SEGMENT*>(FSLockElement(page, i, 0));
            if (!seg)
                return FSIterStatus(page);
            std::memcpy(&frame, seg, sizeof frame);
            lc::IgnoreCode(FSReleaseElement(page), "read into a copy");
        }
        if (!frameinternal::HasFrameContent(frame))
            continue;
        // Masked to the one test asked for, so the value is either 0 or `bit` and the content's
        // other mirrored test stays as it was.
        const std::uint16_t value = frameinternal::FrameTestBits(frame) & bit;
        ElementLock lock(contents, LockFrameContent(&frame, contents));
        SEGMENT* content = lock.Get();
        if (!content)
            continue;
        content->frameFlags = static_cast<std::uint16_t>((content->frameFlags & ~bit) | value);
        if (lc::ErrCode err = MarkListDirty(contents); err != lc::kNoErr)
            return err;
        // The counterpart step needs the content's kind and keys but not its lock, so a copy is
        // taken and the content released before the page list is touched.
        SEGMENT copy;
        std::memcpy(&copy, content, sizeof copy);
        lock.Release();
        if (lc::ErrCode err = MirrorIntoCounterpart(store, page, copy, bit, value);
            err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

}   // namespace

lc::ErrCode MoveFrameWithContent(SEGMENT** frame, ShortPoint delta, PUBCONTEXT* ctx, bool reassign)
{
    if (!frame || !*frame)
        return lc::Fail(lc::kErrRefused);
    // Fetched before anything moves: without the tools the frame would move and its content could
    // not be limited to the pasteboard.
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    PUBCONTEXT local{};
    ctx = frameinternal::ContextOr(ctx, &local);
    const SegXformContext xctx = SegXformContextOf(*ctx);
    SEGMENT* seg = *frame;
    // From here on the frame stands at its new place, which the page tests and the alignment of
    // the content further down rely on.
    if (lc::ErrCode err = frameinternal::OffsetSegOnPage(xctx, seg, delta); err != lc::kNoErr)
        return err;
    if (!frameinternal::HasFrameContent(*seg))
        return lc::kNoErr;

    HSTORELIST list = 0;
    if (lc::ErrCode err = frameinternal::GetContentListOf(*seg, *ctx, &list); err != lc::kNoErr)
        return err;
    ElementLock lock(list, LockFrameContent(seg, list));
    SEGMENT* content = lock.Get();
    if (!content)
        return lc::kNoErr;
    // The tools may shorten the move in place, so the content can travel less than its frame:
    // asked for (240, 0) it may get (200, 0). AlignFrameContent afterwards settles its position
    // within the frame.
    std::int32_t move[2] = {delta.h, delta.v};
    tools->limitMoveToPasteboard(content, move);
    if (lc::ErrCode err = frameinternal::OffsetSegOnPage(
            xctx, content, ShortPoint(Coord(move[0]), Coord(move[1])));
        err != lc::kNoErr)
        return err;
    // Taken before the counterpart is written, so that the counterpart is made from a content that
    // already carries the new tests.
    frameinternal::TakeFrameTestBits(content, *seg);
    if (lc::ErrCode err = AlignFrameContent(content, seg); err != lc::kNoErr)
        return err;
    // Key and count are noted before the sync, which may add or remove a record of the page list.
    // After that `seg` may no longer point at the frame, so its key could not be read from it.
    const std::int32_t frameKey = seg->key;
    const std::uint32_t pageCount = FSGetListElementCount(ctx->pageObjects);
    if (lc::ErrCode err = SyncCounterpartIn(ctx->store, ctx->pageObjects, content, reassign);
        err != lc::kNoErr)
        return err;
    // An unchanged count leaves the caller's pointer as it is. Otherwise the frame is locked again
    // by key, and *frame is replaced when the key is found.
    if (FSGetListElementCount(ctx->pageObjects) != pageCount)
        if (SEGMENT* again = frameinternal::LockByKey(ctx->pageObjects, frameKey))
            *frame = again;
    return MarkListDirty(list);
}

lc::ErrCode ResizeSegBase(SEGMENT* seg, const ShortRect* rect)
{
    if (!seg || !rect)
        return lc::Fail(lc::kErrRefused);
    // Tested before the transform, so a turned polygon takes this way too.
    if (GetSegKind(*seg) == kSegKindPolygon) {
        // A polygon's outline is its point list: only the tools scale the points with it.
        const ToolsServices* tools = nullptr;
        if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
            return err;
        tools->resizePolygonBase(seg, rect);
        return lc::kNoErr;
    }
    if (!SegHasXform(*seg)) {
        // Without a transform the base rectangle and the bounds are the same thing.
        seg->bounds = *rect;
        return lc::kNoErr;
    }
    const SegXformContext xctx = GetCurrentSegXformContext();
    if (lc::ErrCode err = SetSegXformBaseRect(xctx, seg, *rect); err != lc::kNoErr)
        return err;
    // Read back after the write, so that the matrix and the bounds come from the stored rectangle,
    // angles and reference point together.
    SEGXFORM x;
    if (lc::ErrCode err = GetSegXform(xctx, &x, seg); err != lc::kNoErr)
        return err;
    FIXMATRIX m;
    BuildSegMatrix(x, m);
    ShortRect bounds;
    // The bounds enclose the turned rectangle: a base 100 wide and 40 high, turned by 90 degrees,
    // gives bounds 40 wide and 100 high.
    XformRectBounds(m, x.baseRect, bounds);
    seg->bounds = bounds;
    return lc::kNoErr;
}

lc::ErrCode FitFrameAfterChange(SEGMENT** frame, PUBCONTEXT* ctx)
{
    if (!frame || !IsFrame(*frame))
        return lc::Fail(lc::kErrRefused);
    PUBCONTEXT local{};
    ctx = frameinternal::ContextOr(ctx, &local);
    // Done before the test for a content, so an empty frame of a thread is limited as well, and
    // the content below is fitted to the final size.
    if (IsThreaded(*frame))
        if (lc::ErrCode err = ClampSegSize(*frame, false, ctx); err != lc::kNoErr)
            return err;
    if ((*frame)->contentKey == -1)
        return lc::kNoErr;
    HSTORELIST list = 0;
    if (lc::ErrCode err = frameinternal::GetContentListOf(**frame, *ctx, &list); err != lc::kNoErr)
        return err;
    bool isText = false;
    {
        // This lock covers the first half only. It ends before ReshapeTextContent runs, and the
        // content is locked anew afterwards, as its record may have been rewritten or moved
        // meanwhile.
        ElementLock lock(list, LockFrameContent(*frame, list));
        SEGMENT* content = lock.Get();
        // The frame names a content, so not finding it is an error here, whereas
        // MoveFrameWithContent lets it pass.
        if (!content)
            return lc::Fail(lc::kErrRefused);
        isText = GetSegKind(*content) == kSegKindText;
        if (isText) {
            if (lc::ErrCode err = GetSegBaseBoundsInto(*frame, content); err != lc::kNoErr)
                return err;
        } else {
            const std::uint8_t fitting = GetFrameFit(*frame);
            if (fitting == 1 || fitting == 2)
                if (lc::ErrCode err = FitContentToFrame(*frame, content, nullptr);
                    err != lc::kNoErr)
                    return err;
            // Sizing the frame to its content happens once: a later change of the frame by hand
            // must not be undone.
            if (fitting == 1)
                SetFrameFit(*frame, 0);
        }
        frameinternal::TakeFrameTestBits(content, **frame);
        if (lc::ErrCode err = MarkListDirty(list); err != lc::kNoErr)
            return err;
    }
    if (isText) {
        // The reshape works from a copy, so nothing it might write to the frame reaches the
        // caller's record.
        SEGMENT copy;
        std::memcpy(&copy, *frame, sizeof copy);
        if (lc::ErrCode err = ReshapeTextContent(&copy, ctx, false); err != lc::kNoErr)
            return err;
    }
    {
        ElementLock lock(list, LockFrameContent(*frame, list));
        if (!lock.Get())
            return lc::Fail(lc::kErrRefused);
        if (lc::ErrCode err = AlignFrameContent(lock.Get(), *frame); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = MarkListDirty(list); err != lc::kNoErr)
            return err;
    }
    // Runs after the second lock has ended and takes the pointer to the caller's pointer, since a
    // refit may have to lock the frame again.
    return RefitFrameContent(frame, nullptr, ctx, 0);
}

lc::ErrCode AdjustTextFrameDepth(const SEGMENT* frame, std::int16_t delta, HSTORELIST list)
{
    if (!frame || !IsFrame(frame))
        return lc::Fail(lc::kErrRefused);
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    ElementLock lock(list, LockFrameContent(frame, list));
    SEGMENT* text = lock.Get();
    if (!text || GetSegKind(*text) != kSegKindText)
        return lc::Fail(lc::kErrRefused);

    const SegXformContext xctx = GetCurrentSegXformContext();
    PlacedSpace space;
    if (lc::ErrCode err = frameinternal::GetPlacedSpace(xctx, *frame, &space); err != lc::kNoErr)
        return err;
    ShortRect placed;
    if (lc::ErrCode err = GetSegPlacedBaseBounds(xctx, text, &placed); err != lc::kNoErr)
        return err;
    // The block's rectangle as it would be, in the frame's space.
    const ShortPoint corner =
        frameinternal::PageToSpace(space, ShortPoint(placed.left, placed.top));
    // Width and height are those before the turn, so mapping the corner alone is enough to bring
    // the whole block into the frame's space.
    ShortRect grown = placed;
    grown.Offset(Coord(corner.h - placed.left), Coord(corner.v - placed.top));
    grown.bottom = Coord(grown.bottom + delta);
    const ShortRect interior = frameinternal::FrameInterior(*frame, space.rect, true);
    // With a block from 100 to 300 and a delta of 50 the bottom would be 350. An interior ending
    // at 340 refuses that and the block keeps its depth; one ending at 360 accepts it.
    if (RectContains16(&interior, &grown)) {
        // The test used the placed rectangle, but ResizeSegBase expects the stored base rectangle,
        // so that one is read and its bottom moved by the same delta.
        ShortRect base;
        if (lc::ErrCode err = GetSegBaseBounds(xctx, text, &base); err != lc::kNoErr)
            return err;
        base.bottom = Coord(base.bottom + delta);
        if (lc::ErrCode err = ResizeSegBase(text, &base); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = MarkListDirty(list); err != lc::kNoErr)
            return err;
    }
    tools->invalSegment(frame);
    return lc::kNoErr;
}

lc::ErrCode SyncContentFromCounterpart(const SEGMENT* frame, PUBCONTEXT* ctx)
{
    if (!frame || !frameinternal::HasFrameContent(*frame))
        return lc::kNoErr;
    PUBCONTEXT local{};
    ctx = frameinternal::ContextOr(ctx, &local);
    HSTORELIST list = 0;
    if (lc::ErrCode err = frameinternal::GetContentListOf(*frame, *ctx, &list); err != lc::kNoErr)
        return err;
    ElementLock lock(list, LockFrameContent(frame, list));
    SEGMENT* text = lock.Get();
    if (!text || GetSegKind(*text) != kSegKindText)
        return lc::kNoErr;
    // The frame may be locked through ctx->pageObjects; a handle of its own lets the counterpart
    // be locked beside it.
    OwnHandle own(ctx->store, ctx->pageObjects);
    if (own.Error() != lc::kNoErr)
        return own.Error();
    SEGMENT counterpart;
    {
        SEGMENT* found = LockSegCounterpart(text, own.Get());
        if (!found)
            return lc::kNoErr;
        std::memcpy(&counterpart, found, sizeof counterpart);
        lc::IgnoreCode(UnlockListRecord(own.Get()), "read into a copy");
    }
    // For horizontal text the stored bottom is replaced: a top of 100 and a depth of 250 give 350,
    // whatever the counterpart's bounds say.
    ShortRect bounds = counterpart.bounds;
    const bool vertical = (counterpart.flags2 & kSeg2VerticalText) != 0;
    // Vertical text measures its depth across: its bottom is not its top plus the depth.
    if (!vertical)
        bounds.bottom = Coord(bounds.top + counterpart.text.depth);
    text->bounds = bounds;
    text->text.depth = counterpart.text.depth;
    if (text->transformRef == kImplicitTransform)
        text->flags2 = static_cast<std::uint16_t>((text->flags2 & ~kSeg2VerticalText) |
                                                  (counterpart.flags2 & kSeg2VerticalText));
    return MarkListDirty(list);
}

lc::ErrCode MarkFrameContentSel(const SEGMENT* frame, HSTORELIST list)
{
    return SetContentSelMark(frame, list, true);
}

lc::ErrCode UnmarkFrameContent(const SEGMENT* frame, HSTORELIST list)
{
    return SetContentSelMark(frame, list, false);
}

lc::ErrCode SyncContentPageFlags(HSTORE store, std::int16_t pageListId)
{
    HSTORELIST page = 0;
    if (lc::ErrCode err = FSOpenList(store, pageListId, 1, &page); err != lc::kNoErr)
        return err;
    HSTORELIST contents = 0;
    lc::ErrCode err = FSOpenList(store, CurrentPub().settings.frameContentListId, 1, &contents);
    if (err == lc::kNoErr) {
        err = SyncContentTestBit(store, page, contents, kFrameLeftPage);
        // The close sits in the initializer, so it runs whatever `err` holds; its code counts only
        // when nothing failed earlier. The page list below is closed in the same way.
        if (lc::ErrCode closed = FSCloseList(contents); err == lc::kNoErr)
            err = closed;
    }
    if (lc::ErrCode closed = FSCloseList(page); err == lc::kNoErr)
        err = closed;
    return err;
}

lc::ErrCode SyncContentPasteboardFlags(HSTORELIST list)
{
    const DocumentState& g = CurrentPub();
    // Works on the content list the publication already holds open, so nothing is opened or closed
    // here.
    if (list == 0 || g.frameContents == 0)
        return lc::Fail(lc::kErrRefused);
    return SyncContentTestBit(g.store, list, g.frameContents, kFrameOnPasteboard);
}

lc::ErrCode FrameShapeHeight(HSTORE store, const SEGMENT* text, std::uint32_t weight,
                             std::int16_t* height)
{
    if (!text || !height || GetSegKind(*text) != kSegKindText)
        return lc::Fail(lc::kErrRefused);
    const std::int16_t id = text->text.frameShapeListId;
    // Both -1 and 0 stand for a block without an outline of its own.
    if (id == -1 || id == 0)
        return lc::Fail(lc::kErrRefused);
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, id, 0, &list); err != lc::kNoErr)
        return err;
    ShortRect bounds;
    lc::ErrCode err = GetPointListBounds(text, id, false, list, &bounds, false);
    if (lc::ErrCode closed = FSCloseList(list); err == lc::kNoErr)
        err = closed;
    if (err != lc::kNoErr)
        return err;
    if (SegHasXform(*text)) {
        FIXMATRIX m;
        // Only the linear part is needed, as a height does not depend on where the outline stands.
        if (lc::ErrCode got =
                BuildSegLinearMatrix(GetCurrentSegXformContext(), text, kRealOne, kRealOne, &m);
            got != lc::kNoErr)
            return got;
        ShortRect turned;
        XformRectBounds(m, bounds, turned);
        bounds = turned;
    }
    // Rounds to the nearest unit, 64 of weight making one: 128 gives 2, 95 gives 1 and 31 gives 0.
    // FrameInterior differs in taking an edge of at least 1.
    const std::int32_t extent = static_cast<std::int32_t>((weight + 32) >> 6);
    *height = Coord(bounds.bottom - bounds.top + extent);
    return lc::kNoErr;
}

lc::ErrCode MapOffsetThroughXform(const SEGMENT* seg, ShortPoint* offset)
{
    if (!seg || !offset)
        return lc::Fail(lc::kErrRefused);
    if (!SegHasXform(*seg))
        return lc::kNoErr;
    // Built in a local, so a failure returns before the offset is written. Only direction and
    // length matter, not position: a plain horizontal flip turns (10, 5) into (-10, 5).
    FIXMATRIX m;
    if (lc::ErrCode err =
            BuildSegLinearMatrix(GetCurrentSegXformContext(), seg, kRealOne, kRealOne, &m);
        err != lc::kNoErr)
        return err;
    *offset = frameinternal::MapVector(m, *offset);
    return lc::kNoErr;
}
