/*
 * Carries out the bounds the layout rules chose by editing records in the current page's object
 * list. ApplyObjectFacts runs the pass: ApplyOne brackets an object with its lock bit,
 * ApplyGeometry picks move, scale or resize, then the text wrap is recomputed and dangling text
 * flows into gained columns. It all works on the global current publication, so the page the facts
 * describe must be current. Objects are found by key and looked up again after steps that may
 * change the list. Helpers answer transform or store codes, which become adjustment codes only at
 * the end of the pass.
 */
#include "tools/adjust/LayoutApply.h"

#include "app/framework/Alerts.h"
#include "compose/ComposedRecords.h"
#include "compose/Recompose.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/SegXformStore.h"
#include "store/Segment.h"
#include "tools/MoveSegments.h"
#include "tools/ObjectResize.h"
#include "tools/RefPointTransform.h"
#include "tools/TextWrap.h"
#include "tools/ToolTransform.h"
#include "tools/ToolTransformCodes.h"
#include "tools/TransformUndo.h"
#include "tools/Autoflow.h"
#include "tools/adjust/LayoutDescribe.h"
#include "tools/adjust/LayoutRules.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Facts hold 32-bit coordinates but ShortRect holds 16-bit ones: 32767 passes, while 32768 would
// wrap to a negative edge when cast.
bool Fits16(std::int32_t v)
{
    return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
}

// Moves the object with key `key` of the current page by `delta` (that object only).
void MoveOne(std::int32_t key, const std::int32_t delta[2])
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGITER it;
    for (SEGMENT* s = FirstSegment(&it, &ctx, kWalkObjects | kWalkGroups, 0, 1); s;
         s = NextSegment(&it, 1)) {
        if (s->key != key)
            continue;
        // OffsetSegment takes the pointer's address and may clear it, so the element is marked
        // dirty only if the pointer survives. The result code is dropped; ApplyGeometry reads the
        // object back to see where it landed.
        SEGMENT* moved = s;
        static_cast<void>(OffsetSegment(&moved, delta, true, true, &ctx));
        if (moved)
            DirtyCurSegment(&it);
        // The walk is left before it runs out, so the iterator has to be ended here.
        EndSegIter(&it);
        return;
    }
}

// A missing key is not an error: the answer is kNoErr with index -1 and `out` untouched, so
// callers must test both the code and the index.
lc::ErrCode ReadByKey(HSTORELIST list, std::int32_t key, std::int32_t* index, SEGMENT* out)
{
    *index = FSIndexOfId(list, key);
    if (*index < 0)
        return lc::kNoErr;
    return FSReadBytes(list, *index, 1, out);
}

// Sets or clears the lock (held-in-place) bit of element `index`.
lc::ErrCode SetLockBit(HSTORELIST list, std::int32_t index, bool locked)
{
    std::uint8_t* element = FSLockElement(list, index, 0);
    if (!element)
        return lc::Fail(kErrStoreNoElement);
    auto* seg = reinterpret_cast<SEGMENT*>(element);
    // The pointer leads into the list's own storage, so this edits the stored record. It is valid
    // only until UnlockListRecord, which runs even when marking the list dirty fails.
    seg->flags = static_cast<std::uint16_t>(locked ? seg->flags | kSegCounterpart
                                                   : seg->flags & ~kSegCounterpart);
    const lc::ErrCode err = MarkListDirty(list);
    lc::IgnoreCode(UnlockListRecord(list), "the lock taken just above");
    return err;
}

lc::ErrCode ApplyGeometry(HSTORELIST list, const ObjectFact& f, bool loosen);

// A text block whose size changed takes its text again at its new width and depth.
lc::ErrCode RecomposeResizedText(std::uint8_t kind, std::int32_t index)
{
    return kind == kSegKindText ? RecomposeTextBlock(index, 0, 1) : lc::kNoErr;
}

// With loosen-locks a locked object is unlocked for its change and locked again after it.
lc::ErrCode ApplyOne(HSTORELIST list, const ObjectFact& f, bool loosen)
{
    const std::int32_t index = FSIndexOfId(list, f.id);
    SEGMENT b{};
    // An object that has gone or cannot be read is skipped as a success, so one stale fact does
    // not stop the pass.
    if (index < 0 || FSReadBytes(list, index, 1, &b) != lc::kNoErr)
        return lc::kNoErr;
    // Only an object found locked is locked again, so an unlocked one does not come out of the
    // pass locked.
    const bool relock = loosen && (b.flags & kSegCounterpart) != 0;
    if (relock)
        if (lc::ErrCode err = SetLockBit(list, index, false); err != lc::kNoErr)
            return err;
    const lc::ErrCode err = ApplyGeometry(list, f, loosen);
    if (relock) {
        // The lock goes back on even after a failed change. The index is looked up afresh because
        // the geometry step may have altered the list.
        const std::int32_t again = FSIndexOfId(list, f.id);
        if (again >= 0)
            lc::IgnoreCode(SetLockBit(list, again, true), "the first failure is the answer");
    }
    return err;
}

lc::ErrCode ApplyGeometry(HSTORELIST list, const ObjectFact& f, bool loosen)
{
    for (std::int32_t v : {f.left, f.right, f.top, f.bottom})
        if (!Fits16(v))
            return lc::Fail(kXformOutOfRange);
    // Only inverted bounds are refused here; a zero width or depth passes this test.
    if (f.right < f.left || f.bottom < f.top)
        return lc::Fail(kXformTooSmall);
    std::int32_t index = -1;
    SEGMENT b{};
    if (lc::ErrCode err = ReadByKey(list, f.id, &index, &b); err != lc::kNoErr || index < 0)
        return err;
    // Without loosen-locks, an object on a locked layer keeps its old bounds and counts as done.
    if (!loosen && IsLayerLocked(b.layerKey) != 0)
        return lc::kNoErr;
    const ShortRect n(static_cast<std::int16_t>(f.left), static_cast<std::int16_t>(f.top),
                      static_cast<std::int16_t>(f.right), static_cast<std::int16_t>(f.bottom));
    const ShortRect o = b.bounds;
    if (n == o)
        return lc::kNoErr;
    const std::uint8_t kind = GetSegKind(b);
    if (kind == kSegKindGroup)
        return ResizeGroupTo(list, index, n, kHandleBottomRight);
    SEGXFORM t{};
    if (lc::ErrCode err = BuildSegXform(GetCurrentSegXformContext(), &b, &t); err != lc::kNoErr)
        return err;
    const std::int32_t ow = o.right - o.left, oh = o.bottom - o.top;
    const std::int32_t nw = n.right - n.left, nh = n.bottom - n.top;
    // A record whose transformRef is neither -1 nor 0 carries a transform, so it is scaled as a
    // whole instead of moved and then resized.
    if (b.transformRef != -1 && b.transformRef != 0) {
        // The old size divides the scale factors below, so it must be positive.
        if (ow <= 0 || oh <= 0)
            return lc::Fail(kXformTooSmall);
        // Integer halves drop the fraction: edges 100 and 301 give centre 200. A width going from
        // 200 to 300 scales by 1.5.
        const ShortPoint c{static_cast<std::int16_t>((n.left + n.right) / 2),
                           static_cast<std::int16_t>((n.top + n.bottom) / 2)};
        if (ScaleSegXformAbout(&b, &t, c, double(nw) / ow, double(nh) / oh) != lc::kNoErr)
            return lc::Fail(kXformOutOfRange);
        if (lc::ErrCode err = WriteSegGeometry(list, index, b, t, false); err != lc::kNoErr)
            return err;
        return RecomposeResizedText(kind, index);
    }
    // The top left is moved first and the bottom right then takes up the rest. From 100..300 to
    // 150..400, the move is 50, giving 150..350, and dw is 50.
    const std::int32_t delta[2] = {n.left - o.left, n.top - o.top};
    if (delta[0] != 0 || delta[1] != 0) {
        MoveOne(f.id, delta);
        // MoveOne changed the stored record, not this copy, so `b` is read again; the resize is
        // then measured from where the object really landed.
        if (lc::ErrCode err = ReadByKey(list, f.id, &index, &b); err != lc::kNoErr || index < 0)
            return err;
    }
    const ShortRect moved = b.bounds;
    const std::int32_t dw = n.right - moved.right, dh = n.bottom - moved.bottom;
    // A pure move ends here, without composing the text again.
    if (dw == 0 && dh == 0)
        return lc::kNoErr;
    if (lc::ErrCode err = BuildSegXform(GetCurrentSegXformContext(), &b, &t); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = TransformSegment(kHandleBottomRight, dw, dh, &b, &t, &moved, {});
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = WriteSegGeometry(list, index, b, t, false); err != lc::kNoErr)
        return err;
    return RecomposeResizedText(kind, index);
}

}  // namespace

lc::ErrCode AdjustErrorCode(lc::ErrCode err)
{
    // Store and composition failures fall to the default. So would a code already translated, so
    // translate only once.
    switch (err) {
    case lc::kNoErr:
        return lc::kNoErr;
    case kXformOutOfRange:
        return kErrAdjustOutOfRange;
    case kXformTooSmall:
        return kErrAdjustTooSmall;
    case kXformTooLarge:
        return kErrAdjustTooLarge;
    default:
        return kErrAdjustFailed;
    }
}

std::int32_t FindLastStoryTextBlock(std::int32_t storyId)
{
    // The element size is checked because the loop reads whole SEGMENT records from the list.
    const HSTORELIST list = CurrentPub().pageObjects;
    if (list == 0 || FSGetListElementSize(list) != sizeof(SEGMENT))
        return -1;
    // "Last" means last in list order, not in the story's thread. Deleted and unreadable records
    // are passed over.
    for (auto i = static_cast<std::int32_t>(FSGetListElementCount(list)) - 1; i >= 0; --i) {
        SEGMENT s{};
        if (FSReadBytes(list, i, 1, &s) != lc::kNoErr)
            continue;
        if (GetSegKind(s) == kSegKindText && (s.flags & kSegDeleted) == 0 && s.text.storyId == storyId)
            return i;
    }
    return -1;
}

namespace {

// The position of block entry `entryId` in the story's thread and whether it is the last one
// (-1 when the story has no such entry or cannot be read).
std::int32_t ThreadPosition(std::int32_t storyId, std::int32_t entryId, bool* last)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::vector<StoryBlockEntryInfo> entries;
    // `last` is written only when the entry is found, so callers must set it beforehand.
    if (ReadStoryBlockEntries(&ctx, storyId, &entries, nullptr) != lc::kNoErr)
        return -1;
    const auto at = std::find_if(entries.begin(), entries.end(),
                                 [entryId](const StoryBlockEntryInfo& e) { return e.id == entryId; });
    if (at == entries.end())
        return -1;
    *last = at + 1 == entries.end();
    return static_cast<std::int32_t>(at - entries.begin());
}

lc::ErrCode FlowOneDangling(const SpreadFacts& spread, const SEGMENT& block)
{
    const DocumentState& g = CurrentPub();
    std::int16_t side = GetPageSide(g.settings.currentPage);
    // When both sides show, x = 0 divides them. A block from -200 to -20 is on the left; one from
    // -50 to 10 reaches past 0 and counts as right.
    if (side == 2) {
        const ShortRect b = block.bounds;
        side = b.left >= 0 || b.right > 0 ? 1 : 0;
    }
    const PageFacts& facts = side != 0 ? spread.right : spread.left;
    if (!facts.present || PageColumnsRunDown(g.page, side))
        return lc::kNoErr;
    // A side without column guides is one column, the one the block stands in.
    const int from = std::max<int>(facts.oldColumns.columns, 1);
    // Capped by the columns the page really has. Columns count from 0, so going from 1 to 3 fills
    // k = 1 and 2.
    const int to = std::min<int>(facts.newColumns.columns, PageColumnCount(g.page, side));
    const std::int32_t storyId = block.text.storyId;
    const std::int16_t top = block.bounds.top;
    const std::int16_t bottom = FlowSideMargins(side).bottom;
    std::int32_t entryId = block.text.blockEntryId;
    for (int k = from; k < to; ++k) {
        bool last = false;
        const std::int32_t at = ThreadPosition(storyId, entryId, &last);
        // Text that already goes on in a later block of the thread is not left dangling.
        if (at < 0 || !last)
            return lc::kNoErr;
        std::int16_t left = 0, right = 0;
        GetPageColumn(g.page, side, k, &left, &right);
        const ShortRect area(left, top, right, bottom);
        // A column too narrow or too shallow for text is skipped, and the next one is still tried.
        if (area.right - area.left < kFlowMinColumnWidth || area.bottom - area.top < kFlowMinColumnDepth)
            continue;
        // Position `at + 1` is the one just after the story's last block, so the new block extends
        // the thread.
        if (lc::ErrCode err = RecomposeStoryFrom(storyId, at + 1, &area); err != lc::kNoErr)
            return err;
        const std::int32_t i = FindLastStoryTextBlock(storyId);
        SEGMENT made{};
        // Flowing stops once the newest block is no longer overset, as no text is left to place.
        if (i < 0 || FSReadBytes(g.pageObjects, i, 1, &made) != lc::kNoErr ||
            made.text.option41 != kThreadOverset)
            return lc::kNoErr;
        // The new block now ends the thread; without this step the next round would find the old
        // entry is not last and stop early.
        entryId = made.text.blockEntryId;
    }
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode FlowDanglingText(const SpreadFacts& spread)
{
    const HSTORELIST list = CurrentPub().pageObjects;
    if (list == 0)
        return lc::kNoErr;
    for (const ObjectFact& f : spread.objects) {
        if (f.dangling != 1)
            continue;
        std::int32_t index = -1;
        SEGMENT block{};
        // The record is read afresh because resizing, or an earlier flow in this loop, may have
        // placed the leftover text; only a block still overset goes on.
        if (ReadByKey(list, f.id, &index, &block) != lc::kNoErr || index < 0 ||
            GetSegKind(block) != kSegKindText || block.text.option41 != kThreadOverset)
            continue;
        if (lc::ErrCode err = FlowOneDangling(spread, block); err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

lc::ErrCode ApplyObjectFacts(const SpreadFacts& spread)
{
    const HSTORELIST list = CurrentPub().pageObjects;
    lc::ErrCode err = lc::kNoErr;
    if (list != 0) {
        const bool loosen = (spread.prefs & kGuideOptionLoosenLocks) != 0;
        for (const ObjectFact& f : spread.objects) {
            err = ApplyOne(list, f, loosen);
            if (err != lc::kNoErr)
                break;
        }
        if (err == lc::kNoErr)
            lc::IgnoreCode(RecomputePageTextWrap(), "the blocks stay marked for the next pass");
        const bool dangling = std::any_of(spread.objects.begin(), spread.objects.end(),
                                          [](const ObjectFact& f) { return f.dangling == 1; });
        // Flowing waits until all objects have their new bounds, since it starts from the block's
        // stored top and overset state.
        if (err == lc::kNoErr && dangling)
            err = FlowDanglingText(spread);
    }
    if (err == lc::kNoErr)
        return lc::kNoErr;
    const lc::ErrCode code = AdjustErrorCode(err);
    ErrorAlert(0, kAlertLayoutAdjust, static_cast<std::int16_t>(code));
    return code;
}
