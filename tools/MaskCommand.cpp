#include "tools/MaskCommand.h"

#include "platform/base/ByteOrder.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Scopes.h"
#include "store/Segment.h"
#include "tools/Undo.h"
#include "view/Masking.h"

namespace {

bool IsMaskShape(const SEGMENT& seg)
{
    const std::uint8_t kind = GetSegKind(seg);
    return kind == kSegKindBox || kind == kSegKindEllipse || kind == kSegKindPolygon;
}

// The key of the object that masks the selection: `key` when that is a box, ellipse or
// polygon of the current page, else the frontmost selected one that is not a frame (the page
// list runs from the back to the front); 0 when there is none.
lc::ErrCode FindMaskingObject(PUBCONTEXT* ctx, std::int32_t key, std::int32_t* out)
{
    *out = 0;
    std::int32_t frontmost = 0;
    SEGITER it;
    InitSegIter(&it, ctx->store);
    SegWalkEnder scope(&it);
    for (SEGMENT* seg = FirstSegment(&it, ctx, kWalkObjects | kWalkReadOnly, 0, 1); seg;
         seg = NextSegment(&it, 1)) {
        if ((seg->flags & kSegDeleted) != 0 || !IsMaskShape(*seg))
            continue;
        if (key != 0 && seg->key == key) {
            *out = key;
            return lc::kNoErr;
        }
        if (IsSegmentSelected(*seg) && (seg->frameFlags & kFrameIsFrame) == 0)
            frontmost = seg->key;
    }
    if (it.error != lc::kNoErr)
        return it.error;
    *out = frontmost;
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode MaskSelectionCommand(std::int16_t mask, std::int32_t key)
{
    if (CurrentPub().store == 0)
        return lc::Fail(lc::kErrRefused);
    lc::ErrCode err = lc::kNoErr;
    if (mask != 0) {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        if (ctx.store == 0)
            return lc::Fail(lc::kErrRefused);
        std::int32_t masking = 0;
        if (err = FindMaskingObject(&ctx, key, &masking); err != lc::kNoErr)
            return err;
        if (masking == 0)
            return lc::Fail(lc::kErrRefused);
        err = MaskSelection(masking, false);
    } else {
        err = UnmaskSelection(false);
    }
    if (err == lc::kNoErr)
        lc::IgnoreCode(ClearUndo(), "clearing cannot fail");
    return err;
}

std::int16_t GetSegLayerColor(const SEGMENT& seg)
{
    std::int32_t layer = seg.layerKey;
    PUBCONTEXT ctx{};
    if (CurrentPub().store != 0)
        GetPubContext(&ctx);
    if (ctx.store != 0 && ctx.pageObjects != 0) {
        // An inline graphic: the text block its run names holds the story's layer.
        std::int32_t blockEntryId = -1;
        {
            SEGITER it;
            InitSegIter(&it, ctx.store);
            SegWalkEnder scope(&it);
            for (SEGMENT* s = FirstSegment(&it, &ctx, kWalkInline | kWalkReadOnly, 0, 1); s;
                 s = NextSegment(&it, 1)) {
                if (s->key != seg.key)
                    continue;
                if (const std::uint8_t* run = CurInlineObjectRun(&it))
                    blockEntryId = static_cast<std::int32_t>(lc::LoadLE32(run + kInlineRunBlockAt));
                break;
            }
        }
        if (blockEntryId != -1)
            if (const std::int32_t story = GetStoryLayer(ctx.pageObjects, blockEntryId);
                story != kNoLayerKey)
                layer = story;
    }
    return GetLayerBrushColor(layer);
}
