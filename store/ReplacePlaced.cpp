#include "store/ReplacePlaced.h"

#include "store/DefaultsRecord.h"
#include "store/FrameContent.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/Predicates.h"
#include "store/PubContext.h"
#include "store/Scopes.h"
#include "store/SegXformStore.h"
#include "store/Segment.h"
#include "store/services/ColorServices.h"
#include "store/services/EditServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/LinkServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/PluginServices.h"
#include "store/services/ToolsServices.h"

#include "foundation/Geometry.h"
#include "foundation/ItemTransform.h"
#include "foundation/Matrix.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Word 0 bit 13: an object that the replacement does not move back inside the pasteboard.
constexpr std::uint16_t kSegKeepsPlace = kSegCounterpart;
// A replaced line or shape is at least this many view words wide and high.
constexpr std::int32_t kMinSizeViewWords = 8;

std::int16_t To16(std::int32_t value)
{
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, -32768, 32767));
}

ShortRect Rect16(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    ShortRect r;
    r.left = To16(left);
    r.top = To16(top);
    r.right = To16(right);
    r.bottom = To16(bottom);
    return r;
}

bool IsReplacementKind(std::uint8_t kind)
{
    return kind == 2 || kind == kSegKindImage || kind == 9 || kind == 10 ||
           kind == kSegKindBuiltInGraphic || kind == 15;
}

// Lines and shapes: the kinds whose own geometry the replacement keeps and widens.
bool IsGeometryKind(std::uint8_t kind)
{
    return kind == kSegKindLine || kind == kSegKindBox || kind == kSegKindEllipse ||
           kind == kSegKindPolygon;
}

std::uint8_t ImageFlags(const SEGMENT& seg)
{
    return seg.kindBytes[kImageFlagsAt - kSegKindPartOffset];
}

struct ReplaceServices {
    const LinkServices* links = nullptr;
    const ColorServices* color = nullptr;
    const HyperlinkServices* hyperlinks = nullptr;
    const PluginServices* plugins = nullptr;
    const ToolsServices* tools = nullptr;
    const PaletteServices* palettes = nullptr;
};

// Everything the replacement and the freeing of the target's contents ask for.
lc::ErrCode GetReplaceServices(ReplaceServices* out)
{
    if (lc::ErrCode err = GetServices(&out->links, &out->color, &out->hyperlinks, &out->plugins,
                                      &out->palettes); err != lc::kNoErr)
        return err;
    return GetServices(&out->tools);
}

// The minimum size and the limits a widened object must keep, from the state record.
struct MinGeometry {
    std::int32_t minWidth = 0;
    std::int32_t minHeight = 0;
    std::int32_t limitRight = 0;
    std::int32_t limitBottom = 0;
    bool keepsPlace = false;
};

MinGeometry MinGeometryOf(const DEFAULTSREC& d, const SEGMENT& target)
{
    MinGeometry g;
    g.minWidth = kMinSizeViewWords * d.viewWord2346;
    g.minHeight = kMinSizeViewWords * d.viewWord2348;
    const ShortRect limit = d.pasteboardLimit;
    g.limitRight = limit.right - d.viewWord2346 - g.minWidth;
    g.limitBottom = limit.bottom - d.viewWord2348 - g.minHeight;
    g.keepsPlace = (target.flags & kSegKeepsPlace) != 0;
    return g;
}

// How far a widened object moves back so that its right and bottom stay within the limits.
ShortPoint MoveBackDelta(const ShortRect& bounds, const MinGeometry& g)
{
    const std::int32_t dx = bounds.right > g.limitRight ? g.limitRight - bounds.right : 0;
    const std::int32_t dy = bounds.bottom > g.limitBottom ? g.limitBottom - bounds.bottom : 0;
    return ShortPoint{To16(dx), To16(dy)};
}

// An object without a stored transform: its bounds widened from the left and top edge.
void WidenBounds(SEGMENT* target, const MinGeometry& g)
{
    const ShortRect b = target->bounds;
    std::int32_t right = b.right;
    std::int32_t bottom = b.bottom;
    const bool widen = right - b.left < g.minWidth || bottom - b.top < g.minHeight;
    if (!widen)
        return;
    right = std::max(right, b.left + g.minWidth);
    bottom = std::max(bottom, b.top + g.minHeight);
    ShortRect widened = Rect16(b.left, b.top, right, bottom);
    if (!g.keepsPlace) {
        const ShortPoint d = MoveBackDelta(widened, g);
        widened.Offset(d.h, d.v);
    }
    target->bounds = widened;
}

// The bounds of a transformed object, without the pasteboard test of the stored bounds: the
// move back below decides where it may stand.
void BoundsFromXform(SEGMENT* target, const SEGXFORM& x)
{
    const PasteboardLimits open{Rect16(-32768, -32768, 32767, 32767), 0, 0};
    static_cast<void>(SetSegBoundsFromXform(target, x, open));
}

// An object with a stored transform: the base rectangle widened about its centre, the
// transform and the bounds rewritten, and the object moved back when it passes the limits.
lc::ErrCode WidenTransformed(PUBCONTEXT* ctx, SEGMENT* target, const MinGeometry& g)
{
    const SegXformContext xctx = SegXformContextOf(*ctx);
    SEGXFORM x;
    if (lc::ErrCode err = GetSegXform(xctx, &x, target); err != lc::kNoErr)
        return err;
    const ShortRect base = x.baseRect;
    std::int32_t left = base.left, top = base.top, right = base.right, bottom = base.bottom;
    bool widened = false;
    if (right - left < g.minWidth) {
        left -= (g.minWidth - (right - left)) / 2;
        right = left + g.minWidth;
        widened = true;
    }
    if (bottom - top < g.minHeight) {
        top -= (g.minHeight - (bottom - top)) / 2;
        bottom = top + g.minHeight;
        widened = true;
    }
    if (!widened)
        return lc::kNoErr;
    x.baseRect = Rect16(left, top, right, bottom);
    if (lc::ErrCode err = SetSegXform(xctx, &x, target); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = GetSegXform(xctx, &x, target); err != lc::kNoErr)
        return err;
    BoundsFromXform(target, x);
    if (g.keepsPlace)
        return lc::kNoErr;
    const ShortPoint d = MoveBackDelta(target->bounds, g);
    if (d.h == 0 && d.v == 0)
        return lc::kNoErr;
    // The object becomes a placed graphic: its bounds and its transform's reference point
    // are all that carry its place.
    ShortPoint ref = x.refPoint;
    ref += d;
    x.refPoint = ref;
    if (lc::ErrCode err = SetSegXform(xctx, &x, target); err != lc::kNoErr)
        return err;
    BoundsFromXform(target, x);
    return lc::kNoErr;
}

// Step 3: the geometry of the target, and the rectangle the crop mapping starts from.
lc::ErrCode FitTargetGeometry(PUBCONTEXT* ctx, SEGMENT* target, ShortRect* from)
{
    if (!IsGeometryKind(GetSegKind(*target))) {
        *from = target->graphic.rect32;
        return lc::kNoErr;
    }
    const MinGeometry g = MinGeometryOf(CurrentPub().settings, *target);
    if (HasStoredTransform(*target)) {
        if (lc::ErrCode err = WidenTransformed(ctx, target, g); err != lc::kNoErr)
            return err;
    } else {
        WidenBounds(target, g);
    }
    *from = target->bounds;
    return lc::kNoErr;
}

// One edge mapped from the new record's rectangle at 32 (low..high) into its rectangle at 40.
std::int32_t MapEdge(std::int32_t value, std::int32_t low, std::int32_t high, std::int32_t low40,
                     std::int32_t high40)
{
    return low40 + (value - low) * (high40 - low40) / (high - low);
}

ShortRect MapCrop(const ShortRect& crop, const ShortRect& r, const ShortRect& r40)
{
    return Rect16(MapEdge(crop.left, r.left, r.right, r40.left, r40.right),
                  MapEdge(crop.top, r.top, r.bottom, r40.top, r40.bottom),
                  MapEdge(crop.right, r.left, r.right, r40.left, r40.right),
                  MapEdge(crop.bottom, r.top, r.bottom, r40.top, r40.bottom));
}

// Step 5: the new kind and kind-specific fields, and the attribute words of placed objects.
void TakeNewRecord(SEGMENT* target, const SEGMENT& newSeg, bool targetWasPlaced)
{
    SetSegKind(target, GetSegKind(newSeg));
    std::memcpy(target->kindBytes, newSeg.kindBytes, kSegKindPartSize);
    if (IsPlacedGraphicSeg(target)) {
        target->attr4 = kPlacedAttr4;
        target->attr224 = kPlacedAttr224;
        return;
    }
    if (target->attr4 == 0)
        target->attr4 = kOtherPlacedAttr4;
    if (targetWasPlaced)
        target->attr224 = kOtherPlacedAttr224;
}

// Step 6.
void KeepCrop(SEGMENT* target, const SEGMENT& newSeg, const ShortRect& from)
{
    const ShortRect r = newSeg.graphic.rect32;
    if (SameShortRect(from, r) || r.right == r.left || r.bottom == r.top)
        return;
    target->graphic.rect32 = MapCrop(from, r, newSeg.graphic.rect40);
}

// The default text wrap and attribute words of a graphic placed as a new object.
void PrepareNewPlaced(SEGMENT* seg, const DEFAULTSREC& d)
{
    seg->wrapMode = d.textWrapOption;
    seg->wrapOption = d.textFlowOption;
    for (int i = 0; i < 4; ++i)
        seg->wrapStandoffs[i] = d.wrapStandoffs[i];
    seg->wrapListId = -1;
    const bool placed = IsPlacedGraphicSeg(seg);
    seg->attr4 = placed ? kPlacedAttr4 : kOtherPlacedAttr4;
    seg->attr224 = placed ? kPlacedAttr224 : kOtherPlacedAttr224;
    seg->transformRef = kNoTransform;
    seg->contentKey = -1;
    seg->frameKey = -1;
}

// The frame holding a replaced content is redrawn and its content fitted again.
lc::ErrCode RefitHoldingFrame(PUBCONTEXT* ctx, SEGMENT* content, const ToolsServices& tools)
{
    const HSTORELIST list = ctx->pageObjects;
    SEGMENT* frame = LockContentFrame(content, list);
    if (!frame)
        return lc::kNoErr;   // the frame is on no list this context holds: nothing to refit
    frame->frameFlags = static_cast<std::uint16_t>(frame->frameFlags | kFrameRefit);
    const lc::ErrCode err = RefitFrameContent(&frame, &content, ctx, 0);
    if (frame) {
        lc::IgnoreCode(MarkListDirty(list), "the handle locked the frame just above");
        tools.invalSegment(frame);
    }
    lc::IgnoreCode(UnlockListRecord(list), "this function's own lock");
    return err;
}

bool IsSelectedAt(PUBCONTEXT* ctx, const SEGPOS& pos)
{
    SEGITER it;
    InitSegIter(&it, ctx->store);
    SegWalkEnder ender(&it);
    const SEGMENT* seg = SegmentAtPos(&it, ctx, &pos);
    return seg && (seg->flags & kSegSelected) != 0;
}

// The place of the first selected object of the context's page.
bool GetFirstSelectedPos(PUBCONTEXT* ctx, SEGPOS* out)
{
    SEGITER it;
    InitSegIter(&it, ctx->store);
    SegWalkEnder ender(&it);
    for (SEGMENT* seg = FirstSegment(&it, ctx, kWalkObjects, 0, 1); seg;
         seg = NextSegment(&it, 1)) {
        if ((seg->flags & kSegSelected) != 0) {
            GetSegIterPos(&it, out);
            return true;
        }
    }
    return false;
}

}  // namespace

lc::ErrCode CopyImageRecordIfCompatible(PUBCONTEXT* /*ctx: the link code finds the image
                                                      records through the records*/,
                                        const SEGMENT* target, SEGMENT* newSeg)
{
    if (!target || !newSeg)
        return lc::Fail(lc::kErrRefused);
    const LinkServices* links = nullptr;
    if (lc::ErrCode err = GetServices(&links); err != lc::kNoErr)
        return err;
    if (GetSegKind(*target) != kSegKindImage || GetSegKind(*newSeg) != kSegKindImage ||
        IsPlacedGraphicSeg(newSeg) ||
        ((ImageFlags(*target) ^ ImageFlags(*newSeg)) & kImageMultiBit) != 0)
        return lc::kNoErr;
    return links->copyImageSegRecord(target, newSeg);
}

lc::ErrCode ReplaceWithPlaced(const ReplaceRequest& request)
{
    SEGMENT* target = request.target;
    SEGMENT* newSeg = request.newSeg;
    if (!target || !newSeg || !IsReplacementKind(GetSegKind(*newSeg)))
        return lc::Fail(lc::kErrRefused);
    PUBCONTEXT current{};
    PUBCONTEXT* ctx = request.ctx;
    if (!ctx) {
        GetPubContext(&current);
        ctx = &current;
    }
    ReplaceServices services;
    if (lc::ErrCode err = GetReplaceServices(&services); err != lc::kNoErr)
        return err;
    const std::uint8_t oldKind = GetSegKind(*target);
    const std::uint8_t newKind = GetSegKind(*newSeg);
    const bool targetWasPlaced = IsPlacedGraphicSeg(target);

    if (newKind == kSegKindImage) {
        if (lc::ErrCode err = CopyImageRecordIfCompatible(ctx, target, newSeg); err != lc::kNoErr)
            return err;
        if (request.copySettings && targetWasPlaced)
            services.links->copyImageSettings(target, newSeg);
    }
    if (KindNamesColors(oldKind)) {
        services.color->releaseGraphicColors(target);
        services.palettes->redrawColorsPalette();
    }
    if (lc::ErrCode err = FreeSegmentContents(ctx, target, false, true); err != lc::kNoErr)
        return err;
    ShortRect from;
    if (lc::ErrCode err = FitTargetGeometry(ctx, target, &from); err != lc::kNoErr)
        return err;
    if (newKind != oldKind && services.hyperlinks->hasHyperlink(target)) {
        if (lc::ErrCode err =
                services.hyperlinks->copyObjectHyperlink(oldKind, target->key, newKind);
            err != lc::kNoErr)
            return err;
    }
    TakeNewRecord(target, *newSeg, targetWasPlaced);
    if (request.keepCrop)
        KeepCrop(target, *newSeg, from);
    return lc::kNoErr;
}

lc::ErrCode ReplaceTargetAtPos(SEGMENT* newSeg, const SEGPOS* pos, PUBCONTEXT* ctx,
                               bool noRedraw, bool keepCrop, bool copySettings)
{
    if (!newSeg || !pos || !ctx)
        return lc::Fail(lc::kErrRefused);
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    const EditServices* edit = nullptr;
    if (lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
        return err;
    {
        SEGITER it;
        InitSegIter(&it, ctx->store);
        SegWalkEnder ender(&it);
        SEGMENT* target = SegmentAtPos(&it, ctx, pos);
        if (!target)
            return lc::Fail(lc::kErrRefused);
        SEGMENT before;
        std::memcpy(&before, target, sizeof before);
        if (lc::ErrCode err =
                ReplaceWithPlaced(ReplaceRequest{target, newSeg, ctx, keepCrop, copySettings});
            err != lc::kNoErr)
            return err;
        DirtyCurSegment(&it);
        if (before.frameKey != -1) {
            if (lc::ErrCode err = RefitHoldingFrame(ctx, target, *tools); err != lc::kNoErr)
                return err;
        }
        if (!noRedraw) {
            tools->invalSegment(&before);
            tools->invalSegment(target);
            const SEGREF ref{*pos, before.key};
            edit->selectSegment(&ref, ctx);
        }
    }
    if (noRedraw) {
        tools->invalPubView();
    } else {
        tools->clearUndo();
    }
    return lc::kNoErr;
}

lc::ErrCode PlaceGraphicAtTarget(SEGMENT* newSeg, const SEGPOS* target, PUBCONTEXT* ctx,
                                 bool inlineGraphic, bool keepCrop, bool copySettings)
{
    if (!newSeg || !ctx)
        return lc::Fail(lc::kErrRefused);
    const EditServices* edit = nullptr;
    if (lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
        return err;
    if (target && IsSelectedAt(ctx, *target)) {
        const lc::ErrCode err =
            ReplaceTargetAtPos(newSeg, target, ctx, false, keepCrop, copySettings);
        if (err == lc::kNoErr && !inlineGraphic) {
            // The object that took the graphic stays the one selection: the others are let
            // go, and it is selected again after them.
            SEGREF ref{*target, -1};
            {
                SEGITER it;
                InitSegIter(&it, ctx->store);
                SegWalkEnder ender(&it);
                if (const SEGMENT* replaced = SegmentAtPos(&it, ctx, target))
                    ref.key = replaced->key;
            }
            edit->deselectAll();
            if (ref.key != -1)
                edit->selectSegment(&ref, ctx);
        }
        return err;
    }
    PrepareNewPlaced(newSeg, CurrentPub().settings);
    // An inline graphic goes in at the insertion point of the text selection's story.
    if (inlineGraphic)
        return edit->insertInlineGraphic(newSeg, nullptr);
    return AddNewSegment(newSeg);
}

lc::ErrCode PlaceReplacingSelection(SEGMENT* newSeg, std::int16_t /*toolState: read by the
                                                                     text placement*/,
                                    PUBCONTEXT* ctx, bool intoText)
{
    if (!newSeg || !ctx)
        return lc::Fail(lc::kErrRefused);
    lc::ErrCode err = lc::kNoErr;
    if (intoText) {
        err = PlaceGraphicAtTarget(newSeg, nullptr, ctx, true, false, false);
    } else {
        SEGPOS pos{-1, -1, 0};
        if (!GetFirstSelectedPos(ctx, &pos))
            return lc::Fail(lc::kErrRefused);
        err = PlaceGraphicAtTarget(newSeg, &pos, ctx, false, false, false);
    }
    // FIXME(clipboard): after a placement the clipboard slot that held the placed item is
    // emptied (ClearClipboardSlot).
    if (err == lc::kNoErr)
        if (const ToolsServices* tools = nullptr; GetServices(&tools) == lc::kNoErr)
            tools->commitUndo();
    return err;
}
