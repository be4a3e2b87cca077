/*
 * Answers questions about page objects, mostly by walking the page's segments, and puts the result
 * in the reply block. The selection queries check the tool state and then walk the objects
 * themselves, while the key queries go through WithObjectOfKey, which stops at the first match.
 * Rectangles are collected in locals during the walk and leave through ReplyRect afterwards, so a
 * failed walk puts nothing in the reply. The fill query has no walk of its own and rests on the
 * selection summary.
 */
#include "plugins/handlers/ObjectQueries.h"

#include "plugins/commands/HandlerFrame.h"

#include "platform/plugmgr/ParamBlock.h"
#include "store/PubContext.h"
#include "store/SegXformStore.h"
#include "store/Segment.h"
#include "storyeditor/StoryWindow.h"
#include "tools/SelectionSummary.h"
#include "tools/ToolState.h"
#include "view/ViewTransform.h"

namespace {

// BoundsOf reads the graphic part of the record, so the callers ask this first and read no
// rectangle from other kinds.
bool HasBounds(std::uint8_t kind)
{
    switch (kind) {
    case 2: case 6: case 8: case 9: case 10: case 11: case 15: return true;
    default: return false;
    }
}

// The graphic's first rectangle, or its second (both kinds keep them at bytes 32 and 40).
ShortRect BoundsOf(const SEGMENT& seg, bool second)
{
    return second ? seg.graphic.rect40 : seg.graphic.rect32;
}

lc::ErrCode ReplyRect(CMDCONTEXT* c, const LongRect& r)
{
    if (!c->reply)
        return kErrNoReplyBlock;
    const std::int32_t values[4] = {r.left, r.top, r.right, r.bottom};
    for (std::int16_t i = 0; i < 4; ++i)
        if (lc::ErrCode err = c->reply->PutParm(i, kXLong, &values[i], 0); err != lc::kNoErr)
            return err;
    return lc::kNoErr;
}

// Widens the shorts, so that stored and computed rectangles are answered in the same four longs.
lc::ErrCode ReplyRect(CMDCONTEXT* c, const ShortRect& r)
{
    return ReplyRect(c, LongRect{r.left, r.top, r.right, r.bottom});
}

// An object is acting (selected) while the tool word is odd, from 7 on.
bool ToolActsOnObjects(std::int16_t tool, std::int16_t highest)
{
    // With highest 19 this passes 7, 9 and so on up to 19.
    return tool % 2 == 1 && tool >= 7 && tool <= highest;
}

// Calls use(context, object) with the object of that key among the page's objects and groups;
// its code answered, the walk's error, or kErrNoObjectOfKey when no object has the key.
template <typename Use>
lc::ErrCode WithObjectOfKey(std::int32_t key, Use&& use)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGITER it{};
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects | kWalkGroups | kWalkReadOnly, 0, 1);
         seg; seg = NextSegment(&it, 1))
        if (seg->key == key) {
            // The object is lent to use() for this call only: the callers copy what they need into
            // locals before the walk is ended.
            const lc::ErrCode err = use(static_cast<const PUBCONTEXT&>(ctx),
                                        static_cast<const SEGMENT&>(*seg));
            // Leaving the loop early means ending the walk by hand. An error of the walk outranks
            // the code of use().
            EndSegIter(&it);
            return it.error != lc::kNoErr ? it.error : err;
        }
    return it.error != lc::kNoErr ? it.error : kErrNoObjectOfKey;
}

}  // namespace

lc::ErrCode QuerySelectionBounds(CMDCONTEXT* c)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    const std::int16_t tool = CurrentToolState();
    // 27 is let in besides the odd values 7 to 19, so 21, 23 and 25 are refused.
    if (!ToolActsOnObjects(tool, 19) && tool != 27)
        return kErrNotAvailable;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGITER it{};
    int selected = 0;
    bool usable = true;
    ShortRect bounds{};
    const bool second = c->row.id == kIdSelectionBoundsSecond;
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects, 0, 1); seg; seg = NextSegment(&it, 1)) {
        if (!(seg->flags & kSegSelected))
            continue;
        // The walk goes on past the first selected object, since a second one turns the answer
        // into kErrNotAvailable.
        ++selected;
        usable = usable && HasBounds(GetSegKind(*seg));
        if (selected == 1 && usable)
            bounds = BoundsOf(*seg, second);
    }
    if (it.error != lc::kNoErr)
        return it.error;
    if (selected != 1 || !usable)
        return kErrNotAvailable;
    return ReplyRect(c, bounds);
}

lc::ErrCode QueryObjectBounds(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    std::int32_t key = 0;
    if (c->params->GetParm(0, kXLong, &key, sizeof key) != lc::kNoErr)
        return kErrBadValue;
    bool usable = false;
    ShortRect bounds{};
    if (lc::ErrCode err = WithObjectOfKey(key, [&](const PUBCONTEXT&, const SEGMENT& seg) {
            usable = HasBounds(GetSegKind(seg));
            if (usable)
                bounds = BoundsOf(seg, c->row.id == kIdObjectBoundsSecond);
            return lc::kNoErr;
        });
        err != lc::kNoErr)
        return err;
    // An object that is found but has no such rectangles ends in success with nothing put in the
    // reply.
    return usable ? ReplyRect(c, bounds) : lc::kNoErr;
}

lc::ErrCode QueryObjectBoundsMapped(CMDCONTEXT* c)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if (!c->params)
        return kErrNoParamBlock;
    std::int32_t key = 0;
    std::int16_t map = 0;
    std::int32_t onto[4] = {};
    if (c->params->GetParm(0, kXLong, &key, sizeof key) != lc::kNoErr ||
        c->params->GetParm(1, kXShort, &map, sizeof map) != lc::kNoErr)
        return kErrBadValue;
    // All four longs must be there even when the map flag is 0.
    for (std::int16_t i = 0; i < 4; ++i)
        if (c->params->GetParm(static_cast<std::int16_t>(2 + i), kXLong, &onto[i],
                               sizeof onto[i]) != lc::kNoErr)
            return kErrBadValue;
    LongRect rect{};
    LongRect frame{};
    if (lc::ErrCode err = WithObjectOfKey(key, [&](const PUBCONTEXT& ctx, const SEGMENT& seg) {
            const ShortRect b = seg.bounds;
            frame = LongRect{b.left, b.top, b.right, b.bottom};
            rect = frame;
            // Either value means there is no transform to fetch, and the plain bounds stand.
            if (seg.transformRef == -1 || seg.transformRef == 0)
                return lc::kNoErr;
            SEGXFORM x{};
            if (lc::ErrCode e = GetSegXform(SegXformContextOf(ctx), &x, &seg); e != lc::kNoErr)
                return e;
            const ShortRect base = x.baseRect;
            const ShortPoint at = x.refPoint;
            // The base rectangle gives only the size, the reference point the top left corner: a
            // base from 100 to 400 across, placed at h 1000, gives 1000 to 1300.
            rect = LongRect{at.h, at.v, at.h + (base.right - base.left),
                            at.v + (base.bottom - base.top)};
            return lc::kNoErr;
        });
        err != lc::kNoErr)
        return err;
    // The frame is still the object's own bounds here, so a transformed rectangle is mapped by
    // where it lies relative to them.
    if (map) {
        const LongRect target{onto[0], onto[1], onto[2], onto[3]};
        LongRect mapped{};
        MapLongRectBetween(&rect, &mapped, &frame, &target);
        rect = mapped;
    }
    return ReplyRect(c, rect);
}

lc::ErrCode QuerySelectionFlag(CMDCONTEXT* c)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if (!ToolActsOnObjects(CurrentToolState(), 29))
        return kErrNotAvailable;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGITER it{};
    std::int16_t value = -1;
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects, 0, 1); seg; seg = NextSegment(&it, 1)) {
        if (!IsSegmentSelected(*seg))
            continue;
        const std::int16_t bit = (seg->flags2 & kSeg2NonPrinting) ? 1 : 0;
        // -1 means no selected object seen yet, -2 mixed. Bits 1, 1, 0 give 1, 1, -2, and -2 then
        // stays, as no bit equals it.
        value = value == -1 ? bit : value == bit ? value : std::int16_t{-2};
    }
    if (it.error != lc::kNoErr)
        return kErrCmdFailed;
    if (value == -1)
        return kErrNotAvailable;
    if (!c->reply)
        return kErrNoReplyBlock;
    return c->reply->PutParm(0, kXShort, &value, 0);
}

lc::ErrCode QueryFillStyle(CMDCONTEXT* c)
{
    if (!c->reply)
        return kErrNoReplyBlock;
    SelectionSummary summary{};
    if (lc::ErrCode err = GetSelectionSummary(CurrentToolState(), &summary); err != lc::kNoErr)
        return err;
    const std::uint16_t item = GetFillMenuItem(summary);
    std::int16_t style = -2;
    if (item != 0) {
        // Counted from the first pattern of the menu: 0 to 2 keep their number and the rest move
        // up by 6, so 3 is answered as 9.
        style = static_cast<std::int16_t>(item - kFillMenuFirst);
        if (style > 2)
            style = static_cast<std::int16_t>(style + 6);
    }
    return c->reply->PutParm(0, kXShort, &style, 0);
}
