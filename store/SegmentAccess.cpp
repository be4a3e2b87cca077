#include "store/SegmentAccess.h"

#include "store/PubContext.h"
#include "store/SegXformStore.h"
#include "store/SegmentServices.h"

#include "foundation/ItemTransform.h"
#include "foundation/Matrix.h"

namespace {

bool IsFrameShapeKind(std::uint8_t kind)
{
    return kind == kSegKindBox || kind == kSegKindEllipse || kind == kSegKindPolygon;
}

// A frame held by the internal clipboard keeps its content in the clipboard slot's list, not
// in the publication's.
HSTORELIST ContentListOf(const SEGMENT& frame, const PUBCONTEXT& ctx)
{
    if ((frame.frameFlags & kFrameOnClipboard) != 0) {
        const auto clipboard = GetSegmentServiceHooks().clipboardContentList;
        return clipboard ? clipboard() : 0;
    }
    return ctx.frameContents;
}

// The context to work in: the caller's, or the current publication's.
const PUBCONTEXT& ContextOr(const PUBCONTEXT* ctx, PUBCONTEXT* local)
{
    if (ctx)
        return *ctx;
    GetPubContext(local);
    return *local;
}

// Releases the content element taken in the function that holds it, on every return path.
class ContentLock {
public:
    ContentLock(HSTORELIST list, SEGMENT* seg) : m_list(list), m_seg(seg) {}
    ~ContentLock() { Release(); }
    ContentLock(const ContentLock&) = delete;
    ContentLock& operator=(const ContentLock&) = delete;
    SEGMENT* Get() const { return m_seg; }
    void Release()
    {
        if (m_seg)
            lc::IgnoreCode(UnlockListRecord(m_list), "the lock this function took");
        m_seg = nullptr;
    }

private:
    HSTORELIST m_list;
    SEGMENT* m_seg;
};

void Redraw(const SEGMENT* seg)
{
    if (const auto inval = GetSegmentServiceHooks().invalSegment)
        inval(seg);
}

bool HasFrameContent(const SEGMENT& seg)
{
    return (seg.frameFlags & kFrameIsFrame) != 0 && seg.contentKey != -1;
}

}  // namespace

std::uint8_t GetFrameContentKind(const SEGMENT* frame, const PUBCONTEXT* ctx)
{
    if (!frame)
        return kSegKindNone;
    PUBCONTEXT local{};
    const HSTORELIST list = ContentListOf(*frame, ContextOr(ctx, &local));
    const ContentLock content(list, LockFrameContent(frame, list));
    return content.Get() ? GetSegKind(*content.Get()) : kSegKindNone;
}

bool IsFrameTextVertical(const SEGMENT* frame, const PUBCONTEXT* ctx)
{
    if (!frame)
        return false;
    PUBCONTEXT local{};
    const HSTORELIST list = ContentListOf(*frame, ContextOr(ctx, &local));
    const ContentLock content(list, LockFrameContent(frame, list));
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
    if (!ctx) {
        GetPubContext(&local);
        ctx = &local;
    }
    const SegXformContext xctx = SegXformContextOf(*ctx);
    ShortRect base;
    if (lc::ErrCode err = GetSegBaseBounds(xctx, seg, &base); err != lc::kNoErr)
        return err;
    const std::int32_t width = base.right - base.left;
    const std::int32_t height = base.bottom - base.top;
    if (width <= kMaxSegExtent && height <= kMaxSegExtent)
        return lc::kNoErr;
    // The clamped edge cannot overflow: an extent above the limit puts left and top at least
    // kMaxSegExtent below a 16-bit right or bottom.
    ShortRect clamped = base;
    if (width > kMaxSegExtent)
        clamped.right = static_cast<std::int16_t>(base.left + kMaxSegExtent);
    if (height > kMaxSegExtent)
        clamped.bottom = static_cast<std::int16_t>(base.top + kMaxSegExtent);

    Redraw(seg);
    if (GetSegKind(*seg) == kSegKindPolygon) {
        // A polygon's outline is its point list: only the tools' segment transformation can
        // scale the points with the rectangle.
        if (const auto resize = GetSegmentServiceHooks().resizePolygonBase)
            resize(seg, &clamped);
    } else if (SegHasXform(*seg)) {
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
    Redraw(seg);

    if (refit && HasFrameContent(*seg)) {
        seg->frameFlags |= kFrameRefit;
        if (const auto refitContent = GetSegmentServiceHooks().refitFrameContent)
            refitContent(&seg, nullptr, ctx, 0);
    }
    return lc::kNoErr;
}

void SetContentTextVertical(SEGMENT* content, bool vertical)
{
    if (!content)
        return;
    if (vertical)
        content->flags2 |= kSeg2VerticalText;
    else
        content->flags2 &= static_cast<std::uint16_t>(~kSeg2VerticalText);
    content->flags |= kSegRecompose;
    if (const auto counterpart = GetSegmentServiceHooks().setCounterpartTextVertical)
        counterpart(content, vertical);
}

lc::ErrCode SetFrameTextVertical(SEGMENT* frame, bool vertical)
{
    if (!frame || (frame->frameFlags & kFrameIsFrame) == 0)
        return lc::Fail(lc::kErrRefused);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    const HSTORELIST list = ContentListOf(*frame, ctx);
    ContentLock content(list, LockFrameContent(frame, list));
    if (!content.Get() || GetSegKind(*content.Get()) != kSegKindText)
        return lc::Fail(lc::kErrRefused);
    if (((content.Get()->flags2 & kSeg2VerticalText) != 0) == vertical)
        return lc::kNoErr;

    const SegmentServiceHooks& hooks = GetSegmentServiceHooks();
    if (hooks.turnFrameForVertical) {
        const std::int32_t turn = vertical ? kVerticalFrameTurn : -kVerticalFrameTurn;
        if (lc::ErrCode err = hooks.turnFrameForVertical(frame, turn); err != lc::kNoErr)
            return err;
    }
    SetContentTextVertical(content.Get(), vertical);
    if (vertical)
        frame->frameFlags |= kFrameVerticalText;
    else
        frame->frameFlags &= static_cast<std::uint16_t>(~kFrameVerticalText);
    frame->frameFlags |= kFrameRefit;
    if (lc::ErrCode err = MarkListDirty(list); err != lc::kNoErr)
        return err;
    if (hooks.alignFrameContent)
        hooks.alignFrameContent(content.Get(), frame);
    // The refit locks the content itself, in the same list handle.
    content.Release();
    if (hooks.refitFrameContent)
        hooks.refitFrameContent(&frame, nullptr, &ctx, 0);
    Redraw(frame);
    return lc::kNoErr;
}
