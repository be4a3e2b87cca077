/*
 * Reads and changes page objects whose state reaches past one record: a frame with its content, or
 * an object with its stored transform. The content readers resolve the content list, hold a lock
 * while they test the record and answer a neutral value when any step fails. ClampSegSize and
 * SetFrameTextVertical fetch the tools table before their first write, so a missing table stops
 * them with the object unchanged. Both set kFrameRefit on the frame before they call
 * RefitFrameContent, and SetFrameTextVertical uses SetContentTextVertical for the content's half
 * of the switch.
 */
#include "store/SegmentAccess.h"

#include "store/FrameContent.h"
#include "store/FrameInternal.h"
#include "store/Threads.h"
#include "store/PubContext.h"
#include "store/SegXformStore.h"
#include "store/services/ToolsServices.h"

#include "foundation/ItemTransform.h"
#include "foundation/Matrix.h"

using frameinternal::ElementLock;
using frameinternal::IsFrameShapeKind;

namespace {

// The context to work in: the caller's, or the current publication's.
const PUBCONTEXT& ContextOr(const PUBCONTEXT* ctx, PUBCONTEXT* local)
{
    if (ctx)
        return *ctx;
    // Filled only when the caller gave no context. The returned reference then points at the
    // caller's local, which has to outlive every use of it.
    GetPubContext(local);
    return *local;
}

}  // namespace

std::uint8_t GetFrameContentKind(const SEGMENT* frame, const PUBCONTEXT* ctx)
{
    if (!frame)
        return kSegKindNone;
    PUBCONTEXT local{};
    HSTORELIST list = 0;
    if (frameinternal::GetContentListOf(*frame, ContextOr(ctx, &local), &list) != lc::kNoErr)
        return kSegKindNone;
    // The lock may hold null, so Get is tested first. The kind is read before the destructor of
    // content runs at the return.
    const ElementLock content(list, LockFrameContent(frame, list));
    return content.Get() ? GetSegKind(*content.Get()) : kSegKindNone;
}

bool IsFrameTextVertical(const SEGMENT* frame, const PUBCONTEXT* ctx)
{
    if (!frame)
        return false;
    PUBCONTEXT local{};
    HSTORELIST list = 0;
    if (frameinternal::GetContentListOf(*frame, ContextOr(ctx, &local), &list) != lc::kNoErr)
        return false;
    const ElementLock content(list, LockFrameContent(frame, list));
    return content.Get() && (content.Get()->flags2 & kSeg2VerticalText) != 0;
}

lc::ErrCode GetSegBaseBoundsInto(const SEGMENT* seg, SEGMENT* target)
{
    if (!seg || !target)
        return lc::Fail(lc::kErrRefused);
    if (HasStoredTransform(*seg)) {
        const SegXformContext xctx = GetCurrentSegXformContext();
        SEGXFORM x;
        if (lc::ErrCode err = GetSegXform(xctx, &x, seg); err != lc::kNoErr)
            return err;
        const lc::ErrCode err = SegHasXform(*target) ? SetSegXform(xctx, &x, target)
                                                     : CreateSegXformRecord(xctx, &x, target);
        if (err != lc::kNoErr)
            return err;
    }
    target->bounds = seg->bounds;
    return lc::kNoErr;
}

lc::ErrCode GetFrameContentOffset(const SEGMENT* seg, const SEGMENT* target, ShortPoint* out,
                                  bool mapped)
{
    if (!seg || !out || !IsFrameShapeKind(GetSegKind(*seg)))
        return lc::Fail(lc::kErrRefused);
    // Worked on as a local copy, so that a failure to build the matrix below leaves *out
    // untouched.
    ShortPoint offset = GetSegKind(*seg) == kSegKindPolygon ? seg->polygon.contentOffset
                                                            : seg->box.contentOffset;
    if (mapped && target && SegHasXform(*target)) {
        FIXMATRIX m;
        if (lc::ErrCode err = BuildSegLinearMatrix(GetCurrentSegXformContext(), target,
                                                   kRealOne, kRealOne, &m);
            err != lc::kNoErr)
            return err;
        XformShortPoint(offset, m);
    }
    *out = offset;
    return lc::kNoErr;
}

lc::ErrCode ClampSegSize(SEGMENT* seg, bool refit, PUBCONTEXT* ctx)
{
    if (!seg)
        return lc::Fail(lc::kErrRefused);
    PUBCONTEXT local{};
    // From here ctx is never null: the transform list and the refit at the end use the same
    // publication.
    if (!ctx) {
        GetPubContext(&local);
        ctx = &local;
    }
    const SegXformContext xctx = SegXformContextOf(*ctx);
    ShortRect base;
    if (lc::ErrCode err = GetSegBaseBounds(xctx, seg, &base); err != lc::kNoErr)
        return err;
    // The differences need 32 bits: left -20000 and right 20000 are both valid 16-bit edges, but
    // their width is 40000.
    const std::int32_t width = base.right - base.left;
    const std::int32_t height = base.bottom - base.top;
    // The limit is inclusive, so a side of exactly 30240 is left alone.
    if (width <= kMaxSegExtent && height <= kMaxSegExtent)
        return lc::kNoErr;
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    // The clamped edge cannot overflow: an extent above the limit puts left and top at least
    // kMaxSegExtent below a 16-bit right or bottom.
    ShortRect clamped = base;
    // With left -20000 and right 20000 the new right edge is -20000 + 30240 = 10240.
    if (width > kMaxSegExtent)
        clamped.right = static_cast<std::int16_t>(base.left + kMaxSegExtent);
    if (height > kMaxSegExtent)
        clamped.bottom = static_cast<std::int16_t>(base.top + kMaxSegExtent);

    // Marks the old area while the bounds still describe it; the call after the change marks the
    // new one.
    tools->invalSegment(seg);
    if (GetSegKind(*seg) == kSegKindPolygon) {
        // A polygon's outline is its point list: only the tools' segment transformation can
        // scale the points with the rectangle.
        tools->resizePolygonBase(seg, &clamped);
    } else if (SegHasXform(*seg)) {
        // The clamped base goes into the transform record first. The record is then read back, and
        // the bounds are computed from its matrix and base rectangle.
        if (lc::ErrCode err = SetSegXformBaseRect(xctx, seg, clamped); err != lc::kNoErr)
            return err;
        SEGXFORM x;
        if (lc::ErrCode err = BuildSegXform(xctx, seg, &x); err != lc::kNoErr)
            return err;
        FIXMATRIX m;
        BuildSegMatrix(x, m);
        ShortRect bounds;
        XformRectBounds(m, x.baseRect, bounds);
        seg->bounds = bounds;
    } else {
        seg->bounds = clamped;
    }
    tools->invalSegment(seg);

    // A contentKey of -1 stands for a frame without content, which has nothing to refit.
    if (refit && (seg->frameFlags & kFrameIsFrame) != 0 && seg->contentKey != -1) {
        seg->frameFlags |= kFrameRefit;
        return RefitFrameContent(&seg, nullptr, ctx, 0);
    }
    return lc::kNoErr;
}

lc::ErrCode SetContentTextVertical(SEGMENT* content, bool vertical)
{
    if (!content)
        return lc::kNoErr;
    if (vertical)
        content->flags2 |= kSeg2VerticalText;
    else
        content->flags2 &= static_cast<std::uint16_t>(~kSeg2VerticalText);
    // Set in both directions, since text laid out for the old direction has to be composed again.
    content->flags |= kSegRecompose;
    return SetCounterpartTextVertical(content, vertical);
}

lc::ErrCode SetFrameTextVertical(SEGMENT* frame, bool vertical)
{
    if (!frame || (frame->frameFlags & kFrameIsFrame) == 0)
        return lc::Fail(lc::kErrRefused);
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    HSTORELIST list = 0;
    if (lc::ErrCode err = frameinternal::GetContentListOf(*frame, ctx, &list); err != lc::kNoErr)
        return err;
    // Not const, unlike the locks in the readers, because it is released by hand before the refit.
    ElementLock content(list, LockFrameContent(frame, list));
    if (!content.Get() || GetSegKind(*content.Get()) != kSegKindText)
        return lc::Fail(lc::kErrRefused);
    // Comparing as bool matches the masked flag bit with the requested direction.
    if (((content.Get()->flags2 & kSeg2VerticalText) != 0) == vertical)
        return lc::kNoErr;

    const std::int32_t turn = vertical ? kVerticalFrameTurn : -kVerticalFrameTurn;
    if (lc::ErrCode err = TurnFrameForVertical(frame, turn); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = SetContentTextVertical(content.Get(), vertical); err != lc::kNoErr)
        return err;
    if (vertical)
        frame->frameFlags |= kFrameVerticalText;
    else
        frame->frameFlags &= static_cast<std::uint16_t>(~kFrameVerticalText);
    frame->frameFlags |= kFrameRefit;
    // The content record was changed under this function's own lock, so its list is marked here.
    if (lc::ErrCode err = MarkListDirty(list); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = AlignFrameContent(content.Get(), frame); err != lc::kNoErr)
        return err;
    // The refit locks the content itself, in the same list handle.
    content.Release();
    if (lc::ErrCode err = RefitFrameContent(&frame, nullptr, &ctx, 0); err != lc::kNoErr)
        return err;
    // RefitFrameContent took the frame pointer by address, so this redraws the frame through the
    // pointer as that call left it.
    tools->invalSegment(frame);
    return lc::kNoErr;
}
