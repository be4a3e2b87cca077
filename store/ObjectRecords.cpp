// New page objects, stored copies, and releasing what an object owns.
//
// Every object enters an object list at LayerInsertIndex of the current layer and is announced
// with event 87 once its record is complete. An operation that fails after its element was
// inserted takes the element out again, so no half-made record stays in a list. A record this
// code hands out is locked in its list; after a call into another module (the frame code, the
// plug-ins' event) it is locked again by index or key rather than trusted.
//
// What an object owns lives in other lists of the store or with the folders above: its point
// lists, its transform record, its link record and graphic data, its frame's content, its
// story text. FreeSegmentContents releases them in a fixed order and writes -1 over every id it
// released, so a record freed twice releases nothing twice.
#include "store/ObjectRecords.h"

#include "store/DefaultsRecord.h"
#include "store/FrameContent.h"
#include "store/FrameOptions.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/PrivateData.h"
#include "store/Predicates.h"
#include "store/PubContext.h"
#include "store/Scopes.h"
#include "store/SegXformStore.h"
#include "store/Segment.h"
#include "store/SegmentAccess.h"
#include "store/services/ColorServices.h"
#include "store/services/EditServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/LinkServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/PluginServices.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/StoryServices.h"
#include "store/services/ToolsServices.h"
#include "store/Threads.h"

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/store/Store.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint16_t kNewObjectFlags = kSegShown | kSegMarqueeSelectable;
constexpr std::uint16_t kSelectedFlags = kSegSelected | kSegHandlesShown;
// Bit 9 of defaults word 1422 becomes frame flag bit 6 of every new object.
constexpr std::uint16_t kDefaultsWrapOwnLayer = 0x0200;
// Bit 15 of defaults word 1420 becomes word 42 (0 or 1) of a new polygon.
constexpr std::uint16_t kDefaultsPolygonBit = 0x8000;
// The text wrap of the text tool's new blocks.
constexpr std::uint8_t kTextToolWrap = 2;
// The position state of an object of an object list that is a frame.
constexpr std::uint16_t kFramePosState = kIterObject | kIterFrame;
// No link record is made for the kind.
constexpr std::int16_t kNoLinkSource = -1;

std::int32_t CountOf(HSTORELIST list)
{
    return static_cast<std::int32_t>(FSGetListElementCount(list));
}

SEGMENT* LockAt(HSTORELIST list, std::int32_t index)
{
    return reinterpret_cast<SEGMENT*>(FSLockElement(list, index, 0));
}

SEGMENT* LockByKey(HSTORELIST list, std::int32_t key)
{
    const std::int32_t index = FSIndexOfId(list, key);
    return index < 0 ? nullptr : LockAt(list, index);
}

void MarkChanged(HSTORELIST list)
{
    lc::IgnoreCode(MarkListDirty(list), "the handle was used just before to lock the record");
}

void Release(HSTORELIST list)
{
    lc::IgnoreCode(FSReleaseElement(list), "a release of this module's own lock");
}

std::int16_t To16(std::int32_t value)
{
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, -32768, 32767));
}

// The kinds whose byte-76 reference starts at -1: images and the placed graphics with a data
// list at 48.
bool HasImageRefField(std::uint8_t kind)
{
    return kind == 2 || kind == 6 || kind == 8 || kind == 9 || kind == 10 || kind == 15;
}

// The kinds that own a link record at byte 52 (kind 11 keeps it at the same offset).
bool OwnsLinkRecord(std::uint8_t kind)
{
    return kind == 2 || kind == 6 || kind == 9 || kind == 10 || kind == 11 || kind == 15;
}

// The kinds whose data list at 48 goes with them (images release theirs on their own path).
bool OwnsDataList(std::uint8_t kind)
{
    return kind == 2 || kind == 9 || kind == 10 || kind == 11 || kind == 15;
}

// The link code's source kind of the link record a new object gets at once.
std::int16_t LinkSourceKind(std::uint8_t kind)
{
    switch (kind) {
    case 2:
        return 3;
    case 9:
        return 2;
    case 10:
        return 3;
    case 15:
        return 6;
    default:
        return kNoLinkSource;
    }
}

// Deletes the list whose id is in a field of a packed record and writes the id back (-1 once
// deleted). An id that names no list is cleared too: a dangling id (a damaged file, a list
// released elsewhere) must not keep the object from being freed. The field is named by a
// member pointer: its address may not be taken.
template <typename Record>
lc::ErrCode DeleteOwnedList(HSTORE store, Record& record, std::int16_t Record::*field)
{
    std::int16_t id = record.*field;
    lc::ErrCode err = DeleteListById(store, &id);
    if (err == kErrStoreNoList) {
        id = -1;
        err = lc::kNoErr;
    }
    record.*field = id;
    return err;
}

// Removes a stored transform; a reference that names no record is cleared as well.
lc::ErrCode RemoveOwnedXform(const SegXformContext& xctx, SEGMENT* seg)
{
    const lc::ErrCode err = RemoveSegXform(xctx, seg, 0);
    if (err != kErrStoreNoId)
        return err;
    seg->transformRef = kNoTransform;
    return lc::kNoErr;
}

void SendObjectStored(HSTORELIST list, std::int32_t index, std::int32_t key)
{
    ObjectStoredEvent block{FSGetListId(list), index, kObjectStoredCode, key};
    // Event 87 tells the plug-ins; it cannot be vetoed, so the answer is not read.
    static_cast<void>(LCSetupAndDispatchEvent(kEventObjectStored, &block));
}

// Where a new object of the current layer goes in `list`.
struct InsertPlace {
    std::int32_t at = -2;      // the index handed to the store; -2 the end
    std::int32_t index = -1;   // the element's index once inserted
    bool appended = false;
};

bool FindInsertPlace(HSTORELIST list, InsertPlace* out)
{
    const std::int32_t at = LayerInsertIndex(list, GetCurLayer());
    if (at == -1)
        return false;
    const std::int32_t count = CountOf(list);
    out->appended = at == -2 || at >= count;
    out->at = out->appended ? -2 : at;
    out->index = out->appended ? count : at;
    return true;
}

// Inserts one element at the place and copies `record` into it, keeping the key the store
// gave the element; record->key becomes that key. Leaves the element locked.
lc::ErrCode InsertRecord(HSTORELIST list, const InsertPlace& place, SEGMENT* record,
                         SEGMENT** element)
{
    lc::IgnoreCode(FSReleaseElement(list), "an element held locked is let go before the insert");
    const std::uint64_t stampBefore = FSListStamp(list);
    std::uint8_t* raw = nullptr;
    if (lc::ErrCode err = FSInsertElements(list, place.at, 1, 1, &raw); err != lc::kNoErr)
        return err;
    auto* seg = reinterpret_cast<SEGMENT*>(raw);
    record->key = seg->key;
    std::memcpy(seg, record, sizeof *seg);
    MarkChanged(list);
    NoteLayerInsert(list, place.index, *seg, stampBefore);
    *element = seg;
    return lc::kNoErr;
}

// Takes a just-inserted element out again after a later step failed.
void TakeOut(HSTORELIST list, std::int32_t key)
{
    lc::IgnoreCode(FSReleaseElement(list), "the element is about to go");
    const std::int32_t index = FSIndexOfId(list, key);
    if (index >= 0)
        lc::IgnoreCode(FSChangeElements(list, 1, index, 1, 0, 0),
                       "the step that failed is answered; a stray element is all that is left");
}

// ---- New records ------------------------------------------------------------------------

void FillStroke(std::uint8_t* stroke32, std::uint8_t* stroke33, std::uint32_t* weight,
                const DEFAULTSREC& d)
{
    *stroke32 = d.lineStyle;
    *stroke33 = d.fillStyle;
    *weight = d.lineWeight;
}

void FillKindPart(SEGMENT* rec, const DEFAULTSREC& d)
{
    const std::uint8_t kind = GetSegKind(*rec);
    if (HasImageRefField(kind)) {
        rec->graphic.dataListId = -1;
        rec->graphic.createdKind = kind;
        rec->graphic.linkId = -1;
        rec->graphic.byte63 = 0;
        rec->graphic.imageRef = -1;
        return;
    }
    switch (kind) {
    case kSegKindText:
        rec->text.storyId = -1;
        rec->text.blockEntryId = -1;
        rec->text.frameShapeListId = -1;
        rec->text.inlineListId = -1;
        rec->text.counterpartListId = -1;
        rec->text.counterpartKey = -1;
        break;
    case kSegKindLine: {
        std::uint8_t s32 = 0, s33 = 0;
        std::uint32_t weight = 0;
        FillStroke(&s32, &s33, &weight, d);
        rec->line.stroke32 = s32;
        rec->line.stroke33 = s33;
        rec->line.strokeWeight = weight;
        const ShortRect b = rec->bounds;
        rec->line.start = ShortPoint{b.left, b.top};
        rec->line.end = ShortPoint{b.right, b.bottom};
        SetLineSegBounds(rec);
        break;
    }
    case kSegKindBox:
    case kSegKindEllipse: {
        std::uint8_t s32 = 0, s33 = 0;
        std::uint32_t weight = 0;
        FillStroke(&s32, &s33, &weight, d);
        rec->box.stroke32 = s32;
        rec->box.stroke33 = s33;
        rec->box.strokeWeight = weight;
        rec->box.fill = d.fillMode;
        rec->box.corner = d.cornerStyle;
        // The record's layout gives word 40 of boxes and ellipses the default of byte 952,
        // as the frame options do; without it a new shape would take colour 0.
        rec->box.attr40 = d.lineColor;
        rec->box.attr44 = d.lineTint;
        rec->box.prevLink = kClearedSegRef;
        rec->box.nextLink = kClearedSegRef;
        rec->box.word162 = -1;
        break;
    }
    case kSegKindBuiltInGraphic:
        rec->builtIn.word48 = -1;
        rec->builtIn.byte50 = 0;
        rec->builtIn.word52 = -1;
        rec->builtIn.dataListId = -1;
        break;
    case kSegKindPolygon: {
        std::uint8_t s32 = 0, s33 = 0;
        std::uint32_t weight = 0;
        FillStroke(&s32, &s33, &weight, d);
        rec->polygon.stroke32 = s32;
        rec->polygon.stroke33 = s33;
        rec->polygon.strokeWeight = weight;
        rec->polygon.fill = d.fillMode;
        rec->polygon.attr40 = d.lineColor;   // the stroke colour, as for boxes
        rec->polygon.attr42 = (d.options1420 & kDefaultsPolygonBit) != 0 ? 1 : 0;
        rec->polygon.attr44 = d.lineTint;
        rec->polygon.pointListId = -1;
        rec->polygon.prevLink = kClearedSegRef;
        rec->polygon.nextLink = kClearedSegRef;
        rec->polygon.word182 = -1;
        break;
    }
    default:
        break;
    }
}

void FillNewRecord(SEGMENT* rec, std::uint8_t kind, const ShortRect& bounds, const DEFAULTSREC& d)
{
    *rec = NewSegment(kind);
    rec->flags = static_cast<std::uint16_t>(kind | kNewObjectFlags | kSelectedFlags);
    rec->attr4 = d.fillColor;
    rec->attr224 = d.fillTint;
    rec->bounds = bounds;
    rec->wrapMode = d.textWrapOption;
    rec->wrapOption = d.textFlowOption;
    for (int i = 0; i < 4; ++i)
        rec->wrapStandoffs[i] = d.wrapStandoffs[i];
    if ((d.options1422 & kDefaultsWrapOwnLayer) != 0)
        rec->frameFlags = kFrameWrapOwnLayer;
    FillKindPart(rec, d);
    if (IsPlacedGraphicSeg(rec))
        rec->attr4 = kPlacedAttr4;
    rec->layerKey = GetCurLayer();
}

// What StoreNewSegment changes in the copy it stores.
void PrepareStoredCopy(SEGMENT* rec)
{
    const std::uint8_t kind = GetSegKind(*rec);
    rec->flags = static_cast<std::uint16_t>(rec->flags | kNewObjectFlags);
    if (rec->transformRef == 0)
        rec->transformRef = kNoTransform;
    ClearFrameLinks(rec);
    if (kind == kSegKindText)
        rec->text.inlineListId = -1;
    if (kind == kSegKindLine)
        SetLineSegBounds(rec);
    if (HasImageRefField(kind))
        rec->graphic.imageRef = -1;
    // The object stands in the current layer, in no frame and holding none; the frame code
    // takes what a frame content needs back from its content when composition places it.
    rec->layerKey = GetCurLayer();
    rec->frameKey = -1;
    rec->contentKey = -1;
}

// ---- Line bounds --------------------------------------------------------------------------

struct Box32 {
    std::int32_t left, top, right, bottom;
};

// A horizontal (across false: grows up or down) or vertical (across true: grows left or right)
// line: the bounds grow by e on the side the flag byte names, stopping at the limit and moving
// both end points' coordinates so that the stroke still fits.
void GrowStraightLine(SEGMENT* seg, Box32* b, std::int32_t e, bool vertical,
                      const ShortRect* limit)
{
    const bool towardsLow = vertical ? seg->line.reserved38[1] != 0 : seg->line.reserved38[0] != 0;
    std::int32_t& low = vertical ? b->left : b->top;
    std::int32_t& high = vertical ? b->right : b->bottom;
    std::int32_t moved = 0;
    bool clamped = false;
    if (towardsLow) {
        low -= e;
        if (limit && low < (vertical ? limit->left : limit->top)) {
            low = vertical ? limit->left : limit->top;
            moved = high = low + e;
            clamped = true;
        }
    } else {
        high += e;
        if (limit && high > (vertical ? limit->right : limit->bottom)) {
            high = vertical ? limit->right : limit->bottom;
            moved = low = high - e;
            clamped = true;
        }
    }
    if (!clamped)
        return;
    ShortPoint a = seg->line.start;
    ShortPoint z = seg->line.end;
    (vertical ? a.h : a.v) = To16(moved);
    (vertical ? z.h : z.v) = To16(moved);
    seg->line.start = a;
    seg->line.end = z;
}

// Moves the end point whose coordinate is `from` (on the x axis when horizontal) to `to`.
void MoveEndPoint(SEGMENT* seg, bool horizontal, std::int32_t from, std::int32_t to)
{
    ShortPoint a = seg->line.start;
    ShortPoint z = seg->line.end;
    ShortPoint* p = (horizontal ? a.h : a.v) == from ? &a : &z;
    (horizontal ? p->h : p->v) = To16(to);
    seg->line.start = a;
    seg->line.end = z;
}

// A slanted line: half the stroke across the flatter direction, its share along the other;
// a side that passes the limit stops there and its end point moves inward by the same share.
void GrowSlantedLine(SEGMENT* seg, Box32* b, std::int32_t h, const ShortRect* limit)
{
    const std::int32_t dx = b->right - b->left;
    const std::int32_t dy = b->bottom - b->top;
    const std::int32_t ax = dy < dx ? h * dy / dx : h;
    const std::int32_t ay = dy < dx ? h : h * dx / dy;
    const Box32 ends = *b;
    b->left -= ax;
    b->right += ax;
    b->top -= ay;
    b->bottom += ay;
    if (!limit)
        return;
    if (b->left < 0 && b->left < limit->left) {
        b->left = limit->left;
        MoveEndPoint(seg, true, ends.left, limit->left + ax);
    }
    if (b->right > 0 && b->right > limit->right) {
        b->right = limit->right;
        MoveEndPoint(seg, true, ends.right, limit->right - ax);
    }
    if (b->top < 0 && b->top < limit->top) {
        b->top = limit->top;
        MoveEndPoint(seg, false, ends.top, limit->top + ay);
    }
    if (b->bottom > 0 && b->bottom > limit->bottom) {
        b->bottom = limit->bottom;
        MoveEndPoint(seg, false, ends.bottom, limit->bottom - ay);
    }
}

// ---- Freeing ------------------------------------------------------------------------------

struct FreeServices {
    const PluginServices* plugins = nullptr;
    const ToolsServices* tools = nullptr;
    const LinkServices* links = nullptr;
    const ColorServices* color = nullptr;
    const EditServices* edit = nullptr;
};

bool IsFrameWithContent(const SEGMENT& seg)
{
    return (seg.frameFlags & kFrameIsFrame) != 0 && seg.contentKey != -1;
}

lc::ErrCode GetFreeServices(const SEGMENT& seg, FreeServices* out)
{
    const std::uint8_t kind = GetSegKind(seg);
    if (lc::ErrCode err = GetServices(&out->plugins); err != lc::kNoErr)
        return err;
    if (IsFrameWithContent(seg)) {
        if (lc::ErrCode err = GetServices(&out->tools); err != lc::kNoErr)
            return err;
        if ((seg.frameFlags & kFrameOnClipboard) != 0) {
            if (lc::ErrCode err = GetServices(&out->edit); err != lc::kNoErr)
                return err;
        }
    }
    if (OwnsLinkRecord(kind)) {
        if (lc::ErrCode err = GetServices(&out->links); err != lc::kNoErr)
            return err;
    }
    if (kind == kSegKindImage) {
        if (lc::ErrCode err = GetServices(&out->color); err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

// A copy of ctx in *contentCtx whose frame-content list holds the frame's content: ctx's own,
// opened for the call when ctx lacks it. *found false when there is none to look in.
lc::ErrCode GetContentContext(const PUBCONTEXT& ctx, const SEGMENT& frame,
                              const FreeServices& services, PUBCONTEXT* contentCtx,
                              ListCloser* closer, bool* found)
{
    *contentCtx = ctx;
    *found = false;
    if ((frame.frameFlags & kFrameOnClipboard) != 0) {
        // The content of a frame the internal clipboard holds lies in the clipboard's lists,
        // whose ids name lists of the clipboard's own store: it is freed only through the
        // clipboard's context, never by its ids in another store.
        const HSTORELIST clipboard = services.edit->clipboardContentList();
        *found = clipboard != 0 && clipboard == ctx.frameContents;
        return lc::kNoErr;
    }
    if (contentCtx->frameContents == 0 && ctx.contentListId != -1) {
        HSTORELIST list = 0;
        if (lc::ErrCode err = FSOpenList(ctx.store, ctx.contentListId, 1, &list); err != lc::kNoErr)
            return err;
        closer->Own(list);
        contentCtx->frameContents = list;
    }
    *found = contentCtx->frameContents != 0;
    return lc::kNoErr;
}

// Releases a frame's content: a text content with its block entry through the thread code
// (which releases its frame shape and its counterpart's transform with the record); any other
// content is freed in full and its record removed.
lc::ErrCode FreeFrameContent(PUBCONTEXT* ctx, SEGMENT* frame, const FreeServices& services)
{
    PUBCONTEXT contentCtx{};
    ListCloser closer;
    bool found = false;
    if (lc::ErrCode err = GetContentContext(*ctx, *frame, services, &contentCtx, &closer, &found);
        err != lc::kNoErr || !found)
        return err;
    const HSTORELIST contents = contentCtx.frameContents;
    SEGMENT* content = LockFrameContent(frame, contents);
    if (!content)
        return lc::kNoErr;   // a content key that names nothing owns nothing
    lc::ErrCode err = lc::kNoErr;
    if (GetSegKind(*content) == kSegKindText) {
        Release(contents);
        err = DeleteTextFrameContent(&contentCtx, frame);
    } else {
        err = FreeSegmentContents(&contentCtx, content, true, true);
        // What was released is marked, so a content that stays after a failure names no list
        // that is gone.
        content = LockFrameContent(frame, contents);
        if (content)
            MarkChanged(contents);
        Release(contents);
        if (err == lc::kNoErr)
            err = DeleteFrameContentRec(&contentCtx, frame, false);
    }
    services.tools->invalSegment(frame);
    return err;
}

lc::ErrCode FreeOwnedLists(PUBCONTEXT* ctx, SEGMENT* seg, bool listsToo, bool full,
                           const FreeServices& services)
{
    const std::uint8_t kind = GetSegKind(*seg);
    const HSTORE store = ctx->store;
    if (full && listsToo) {
        if (lc::ErrCode err = DeleteOwnedList(store, *seg, &SEGMENT::wrapListId);
            err != lc::kNoErr)
            return err;
    }
    if (full && kind == kSegKindPolygon) {
        if (lc::ErrCode err = DeleteOwnedList(store, seg->polygon, &SegPolygonPart::pointListId);
            err != lc::kNoErr)
            return err;
    }
    if (kind == kSegKindBuiltInGraphic) {
        if (lc::ErrCode err = DeleteOwnedList(store, seg->builtIn, &SegBuiltInPart::dataListId);
            err != lc::kNoErr)
            return err;
    }
    // Kind 11 keeps its link id at byte 52 as the others do.
    if (OwnsLinkRecord(kind) && seg->graphic.linkId != -1) {
        if (lc::ErrCode err = services.links->deleteLink(ctx, seg->graphic.linkId);
            err != lc::kNoErr)
            return err;
        seg->graphic.linkId = -1;
    }
    return lc::kNoErr;
}

lc::ErrCode FreeTransform(PUBCONTEXT* ctx, SEGMENT* seg)
{
    const SegXformContext xctx = SegXformContextOf(*ctx);
    if (GetSegKind(*seg) != kSegKindGroup)
        return HasStoredTransform(*seg) ? RemoveOwnedXform(xctx, seg) : lc::kNoErr;
    // A group keeps the reference of its transform at byte 42 instead.
    SEGMENT probe;
    std::memcpy(&probe, seg, sizeof probe);
    probe.transformRef = seg->group.transformRef;
    if (!HasStoredTransform(probe))
        return lc::kNoErr;
    if (lc::ErrCode err = RemoveOwnedXform(xctx, &probe); err != lc::kNoErr)
        return err;
    seg->group.transformRef = kNoTransform;
    return lc::kNoErr;
}

// An image's data reference and its two colour-engine handles, then its data list.
lc::ErrCode FreeImageData(PUBCONTEXT* ctx, SEGMENT* seg, const FreeServices& services)
{
    if (seg->graphic.imageRef != -1) {
        if (lc::ErrCode err = services.links->releaseImageData(ctx, seg); err != lc::kNoErr)
            return err;
    }
    if (const std::uint32_t handle = seg->graphic.cmsHandle72; handle != 0) {
        services.color->releaseEngineHandle(handle, ctx->cmsProfile);
        seg->graphic.cmsHandle72 = 0;
    }
    if (const std::uint32_t handle = seg->graphic.cmsHandle68; handle != 0) {
        services.color->releaseEngineHandle(handle, ctx->cmsProfile);
        seg->graphic.cmsHandle68 = 0;
    }
    return DeleteOwnedList(ctx->store, seg->graphic, &SegGraphicPart::dataListId);
}

lc::ErrCode FreeKindData(PUBCONTEXT* ctx, SEGMENT* seg, const FreeServices& services)
{
    const std::uint8_t kind = GetSegKind(*seg);
    if (kind == kSegKindImage)
        return FreeImageData(ctx, seg, services);
    if (kind == kSegKindBuiltInGraphic)
        return DeleteOwnedList(ctx->store, seg->builtIn, &SegBuiltInPart::word48);
    if (OwnsDataList(kind))
        return DeleteOwnedList(ctx->store, seg->graphic, &SegGraphicPart::dataListId);
    return lc::kNoErr;
}

// ---- The text tool ------------------------------------------------------------------------

// A text block inside a frame: its frame shape and its own transform record.
void ReleaseTextFrameParts(const PUBCONTEXT& ctx, SEGMENT* text)
{
    lc::IgnoreCode(DeleteOwnedList(ctx.store, text->text, &SegTextPart::frameShapeListId),
                   "a failed placement is being taken back; its own code is answered");
    if (HasStoredTransform(*text))
        lc::IgnoreCode(RemoveSegXform(SegXformContextOf(ctx), text, 0),
                       "a failed placement is being taken back; its own code is answered");
}

// Takes back a text content whose counterpart could not be stored: the content's own parts,
// its record and the frame's link to it.
void TakeBackPlacedText(const SEGREF& frameRef, std::int32_t contentKey)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (SEGMENT* content = LockByKey(ctx.frameContents, contentKey)) {
        ReleaseTextFrameParts(ctx, content);
        TakeOut(ctx.frameContents, contentKey);
    }
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder ender(&it);
    SEGMENT* frame = SegmentAtPos(&it, &ctx, &frameRef.pos);
    if (frame && frame->key == frameRef.key && frame->contentKey == contentKey) {
        frame->contentKey = -1;
        DirtyCurSegment(&it);
    }
}

// Links a frame's new text content and its counterpart both ways.
lc::ErrCode LinkTextCounterpart(SEGMENT* counterpart, HSTORELIST pageList, std::int32_t contentKey)
{
    const HSTORELIST contents = CurrentPub().frameContents;
    SEGMENT* content = LockByKey(contents, contentKey);
    if (!content)
        return lc::Fail(kErrStoreNoId);
    content->text.counterpartListId = FSGetListId(pageList);
    content->text.counterpartKey = counterpart->key;
    content->flags = static_cast<std::uint16_t>(content->flags & ~kSegNoFraming);
    const std::uint16_t tests = content->frameFlags & (kFrameOnPasteboard | kFrameLeftPage);
    MarkChanged(contents);
    Release(contents);

    counterpart->text.counterpartListId = FSGetListId(contents);
    counterpart->text.counterpartKey = contentKey;
    counterpart->flags = static_cast<std::uint16_t>(counterpart->flags | kSegCounterpart);
    counterpart->frameFlags = static_cast<std::uint16_t>(
        (counterpart->frameFlags & ~(kFrameOnPasteboard | kFrameLeftPage)) | kFrameIsContent |
        tests);
    MarkChanged(pageList);
    return lc::kNoErr;
}

// The text tool inside a frame: the text goes into the frame first, the page list gets its
// counterpart.
lc::ErrCode StoreTextInFrame(SEGMENT* rec)
{
    rec->flags = static_cast<std::uint16_t>((rec->flags & ~kSelectedFlags) | kNewObjectFlags);
    SEGREF frame = CurrentPub().flow.textToolFrame;
    if (lc::ErrCode err = PlaceNewTextIntoFrame(rec, &frame); err != lc::kNoErr)
        return err;
    const std::int32_t contentKey = rec->key;
    const HSTORELIST pageList = CurrentPub().pageObjects;
    SEGMENT* counterpart = nullptr;
    lc::ErrCode err = StoreNewSegment(pageList, rec, &counterpart);
    if (err == lc::kNoErr) {
        const std::int32_t counterpartKey = counterpart->key;
        err = LinkTextCounterpart(counterpart, pageList, contentKey);
        Release(pageList);
        if (err != lc::kNoErr)
            TakeOut(pageList, counterpartKey);
    }
    if (err != lc::kNoErr)
        TakeBackPlacedText(frame, contentKey);
    return err;
}

// ---- Placing text into a frame -------------------------------------------------------------

// The text block takes the frame's geometry: turned for vertical text first when asked, then
// the frame's base bounds and transform, then the frame's shape.
lc::ErrCode FitTextToFrame(SEGMENT* text, SEGMENT* frame, PUBCONTEXT* ctx, bool vertical)
{
    const std::uint8_t frameKind = GetSegKind(*frame);
    const bool turnFrame = vertical && (frameKind == kSegKindBox || frameKind == kSegKindEllipse);
    if (turnFrame) {
        if (lc::ErrCode err = TurnFrameForVertical(frame, kVerticalFrameTurn); err != lc::kNoErr)
            return err;
    }
    if (vertical)
        text->flags2 = static_cast<std::uint16_t>(text->flags2 | kSeg2VerticalText);
    if (lc::ErrCode err = GetSegBaseBoundsInto(frame, text); err != lc::kNoErr)
        return err;
    if (vertical && !HasStoredTransform(*frame))
        SetSegImplicitXform(text);
    return FitTextToFrameShape(text, frame, ctx);
}

// The content record's link to its frame and what it takes from the frame.
void LinkContentToFrame(SEGMENT* content, const SEGMENT& frame)
{
    constexpr std::uint16_t kFromFrame = kSegNoFraming | kSegCounterpart;
    content->flags = static_cast<std::uint16_t>((content->flags & ~kFromFrame) |
                                                (frame.flags & kFromFrame));
    std::uint16_t bits = kFrameIsContent;
    if (IsSegmentSelected(frame))
        bits |= kFrameHolderSelected;
    if (IsSegOnPasteboard(&frame))
        bits |= kFrameOnPasteboard;
    if (IsSegOnLeftPage(&frame))
        bits |= kFrameLeftPage;
    constexpr std::uint16_t kSet = kFrameIsFrame | kFrameIsContent | kFrameHolderSelected |
                                   kFrameOnPasteboard | kFrameLeftPage;
    content->frameFlags = static_cast<std::uint16_t>((content->frameFlags & ~kSet) | bits);
    content->wrapMode = 1;
    content->layerKey = frame.layerKey;
    content->frameKey = frame.key;
    content->contentKey = -1;
}

}  // namespace

bool IsPlacedGraphicSeg(const SEGMENT* seg)
{
    if (!seg)
        return false;
    switch (GetSegKind(*seg)) {
    case 2:
    case 8:
    case 9:
    case 10:
    case kSegKindBuiltInGraphic:
    case 15:
        return true;
    case kSegKindImage:
        return (seg->kindBytes[kImageFlagsAt - kSegKindPartOffset] & kImageColourable) == 0;
    default:
        return false;
    }
}

lc::ErrCode NewSegmentRecord(PUBCONTEXT* ctx, std::int32_t linkValue, std::uint8_t kind,
                             const ShortRect* bounds, SEGMENT** out)
{
    if (out)
        *out = nullptr;
    if (!ctx || !bounds || !IsValidSegKind(kind) || kind == kSegKindGroup ||
        !FSGetListFields(ctx->pageObjects))
        return lc::Fail(lc::kErrRefused);
    const HSTORELIST list = ctx->pageObjects;
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    const std::int16_t linkSource = LinkSourceKind(kind);
    const LinkServices* links = nullptr;
    if (linkSource != kNoLinkSource) {
        if (lc::ErrCode err = GetServices(&links); err != lc::kNoErr)
            return err;
    }
    InsertPlace place;
    if (!FindInsertPlace(list, &place))
        return lc::Fail(lc::kErrRefused);

    SEGMENT rec;
    FillNewRecord(&rec, kind, *bounds, CurrentPub().settings);
    SEGMENT* seg = nullptr;
    if (lc::ErrCode err = InsertRecord(list, place, &rec, &seg); err != lc::kNoErr)
        return err;
    if (links) {
        // FIXME: an embedded object (kind 2) fills its link options from the publication's
        // link settings before the link is made; the link table has no entry for them, so the
        // link code makes the link with its own defaults.
        std::int32_t linkId = -1;
        if (lc::ErrCode err = links->createLink(linkSource, linkValue, kind, &linkId);
            err != lc::kNoErr) {
            TakeOut(list, rec.key);
            return err;
        }
        seg = LockAt(list, place.index);
        if (!seg) {
            const lc::ErrCode err = FSIterStatus(list);
            lc::IgnoreCode(links->deleteLink(ctx, linkId), "the lock's failure is answered");
            TakeOut(list, rec.key);
            return err != lc::kNoErr ? err : lc::Fail(kErrStoreNoElement);
        }
        seg->graphic.linkId = linkId;
        MarkChanged(list);
    }
    if (!(place.appended && kind == kSegKindText))
        tools->invalSegment(seg);
    SendObjectStored(list, place.index, rec.key);
    if (out)
        *out = LockAt(list, place.index);
    else
        Release(list);
    return lc::kNoErr;
}

lc::ErrCode StoreNewSegment(HSTORELIST list, const SEGMENT* source, SEGMENT** out)
{
    if (out)
        *out = nullptr;
    if (!source)
        return lc::Fail(lc::kErrRefused);
    const std::uint8_t kind = GetSegKind(*source);
    if (!IsValidSegKind(kind) || (source->flags & kSegDeleted) != 0)
        return lc::Fail(lc::kErrRefused);
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    InsertPlace place;
    if (!FindInsertPlace(list, &place))
        return lc::Fail(lc::kErrRefused);

    // Copied before the insertion: the source may lie in the very list that moves.
    SEGMENT rec;
    std::memcpy(&rec, source, sizeof rec);
    PrepareStoredCopy(&rec);
    SEGMENT* seg = nullptr;
    if (lc::ErrCode err = InsertRecord(list, place, &rec, &seg); err != lc::kNoErr)
        return err;
    const std::int32_t lastBefore = CurrentPub().flow.lastStoredIndex;
    CurrentPubChange()->flow.lastStoredIndex = CountOf(list) - 1;

    if (CurrentPub().flow.composeIntoFrames) {
        lc::ErrCode err = PlaceNewIntoFrame(seg, &CurrentPubChange()->flow.pendingFrame);
        if (err == lc::kNoErr) {
            seg = LockByKey(list, rec.key);
            if (!seg)
                err = lc::Fail(kErrStoreNoId);
        }
        if (err != lc::kNoErr) {
            TakeOut(list, rec.key);
            CurrentPubChange()->flow.lastStoredIndex = lastBefore;
            return err;
        }
        MarkChanged(list);
    }
    const bool quietAppend =
        place.appended && (kind == kSegKindText || kind == kSegKindBox || kind == kSegKindEllipse);
    if (!quietAppend)
        tools->invalSegment(seg);
    const std::int32_t index = FSIndexOfId(list, rec.key);
    Release(list);
    SendObjectStored(list, index, rec.key);
    if (out)
        *out = LockByKey(list, rec.key);
    return lc::kNoErr;
}

lc::ErrCode AddNewSegment(SEGMENT* source)
{
    if (!source)
        return lc::Fail(lc::kErrRefused);
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    const HSTORELIST list = CurrentPub().pageObjects;
    SEGMENT* seg = nullptr;
    if (lc::ErrCode err = StoreNewSegment(list, source, &seg); err != lc::kNoErr)
        return err;
    seg->flags = static_cast<std::uint16_t>(seg->flags | kSelectedFlags);
    MarkChanged(list);
    tools->drawSegHandles(seg, 1);
    source->key = seg->key;
    Release(list);
    return lc::kNoErr;
}

lc::ErrCode NewTextBlockSegment(std::int32_t storyId, std::int32_t blockId,
                                const ShortRect* bounds, std::uint8_t option40,
                                std::uint8_t option41, std::uint16_t word4, bool select)
{
    if (!bounds)
        return lc::Fail(lc::kErrRefused);
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    SEGMENT rec = NewSegment(kSegKindText);
    rec.flags = static_cast<std::uint16_t>(kSegKindText | (select ? kSelectedFlags : 0));
    rec.attr4 = word4;
    rec.bounds = *bounds;
    rec.wrapMode = kTextToolWrap;
    rec.wrapOption = kTextToolWrap;
    rec.text.storyId = storyId;
    rec.text.blockEntryId = blockId;
    rec.text.option40 = option40;
    rec.text.option41 = option41;
    rec.text.option42 = 1;
    rec.text.option43 = 1;
    rec.text.frameShapeListId = -1;
    rec.text.inlineListId = -1;
    rec.text.reserved52 = 0;
    rec.text.counterpartListId = -1;
    rec.text.counterpartKey = -1;

    const ThreadFlowState& flow = CurrentPub().flow;
    if (flow.textToolFrame.key != -1)
        return StoreTextInFrame(&rec);
    if (flow.verticalText) {
        rec.flags2 = static_cast<std::uint16_t>(rec.flags2 | kSeg2VerticalText);
        SetSegImplicitXform(&rec);
    }
    const HSTORELIST list = CurrentPub().pageObjects;
    SEGMENT* seg = nullptr;
    if (lc::ErrCode err = StoreNewSegment(list, &rec, select ? &seg : nullptr); err != lc::kNoErr)
        return err;
    if (select) {
        tools->drawSegHandles(seg, 1);
        Release(list);
    }
    return lc::kNoErr;
}

lc::ErrCode PlaceNewTextIntoFrame(SEGMENT* text, SEGREF* frameRef)
{
    if (!text || !frameRef)
        return lc::Fail(lc::kErrRefused);
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    SEGITER it;
    InitSegIter(&it, CurrentPub().store);
    SegWalkEnder ender(&it);
    // Finding the end of the thread may turn to its page: the context is taken after it.
    SEGMENT* frame = FindThreadEnd(frameRef, &it, true, 2);
    if (!frame || !IsFrame(frame) || frame->contentKey != -1)
        return lc::Fail(lc::kErrRefused);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    const HSTORELIST contents = ctx.frameContents;
    if (!FSGetListFields(contents))
        return lc::Fail(lc::kErrRefused);

    // The content element first: a failure after it takes back only this module's own work.
    InsertPlace end;
    end.index = CountOf(contents);
    SEGMENT* element = nullptr;
    if (lc::ErrCode err = InsertRecord(contents, end, text, &element); err != lc::kNoErr)
        return err;
    const std::int32_t contentKey = text->key;
    Release(contents);
    // The frame's pointer stays good: nothing below changes the structure of its list.
    const bool vertical = CurrentPub().flow.verticalText;
    lc::ErrCode err = FitTextToFrame(text, frame, &ctx, vertical);
    SEGMENT* content = err == lc::kNoErr ? LockByKey(contents, contentKey) : nullptr;
    if (!content) {
        if (err == lc::kNoErr)
            err = lc::Fail(kErrStoreNoId);
        ReleaseTextFrameParts(ctx, text);
        TakeOut(contents, contentKey);
        return err;
    }
    text->key = contentKey;
    LinkContentToFrame(text, *frame);
    std::memcpy(content, text, sizeof *content);
    MarkChanged(contents);
    frame->contentKey = contentKey;
    frame->frameFlags = static_cast<std::uint16_t>((frame->frameFlags | kFrameIsFrame) &
                                                   ~kFrameContentNotText);
    DirtyCurSegment(&it);

    const std::uint8_t frameKind = GetSegKind(*frame);
    if (vertical && (frameKind == kSegKindBox || frameKind == kSegKindEllipse)) {
        err = AlignFrameContent(content, frame);
        if (err == lc::kNoErr)
            err = RefitFrameContent(&frame, &content, &ctx, 0);
        MarkChanged(contents);
        DirtyCurSegment(&it);
    }
    if (frame)
        tools->invalSegment(frame);
    Release(contents);
    return err;
}

void SetLineSegBounds(SEGMENT* seg)
{
    if (!seg || GetSegKind(*seg) != kSegKindLine)
        return;
    const ShortRect pasteboard = CurrentPub().settings.pasteboardLimit;
    const bool limited = pasteboard.right > pasteboard.left && pasteboard.bottom > pasteboard.top;
    const ShortRect* limit = limited ? &pasteboard : nullptr;
    const ShortPoint a = seg->line.start;
    const ShortPoint z = seg->line.end;
    Box32 b{std::min(a.h, z.h), std::min(a.v, z.v), std::max(a.h, z.h), std::max(a.v, z.v)};
    const std::int32_t e = static_cast<std::int32_t>(std::min<std::uint32_t>(
        seg->line.strokeWeight >> 6, 32767));
    if (b.top == b.bottom)
        GrowStraightLine(seg, &b, e, false, limit);
    else if (b.left == b.right)
        GrowStraightLine(seg, &b, e, true, limit);
    else
        GrowSlantedLine(seg, &b, e >> 1, limit);
    ShortRect bounds;
    bounds.left = To16(b.left);
    bounds.top = To16(b.top);
    bounds.right = To16(b.right);
    bounds.bottom = To16(b.bottom);
    seg->bounds = bounds;
}

namespace {

// The plug-ins' private data kept for a page object, under every key, goes with it: the keys
// are gathered first, since deleting ends a walk over them.
lc::ErrCode ReleaseObjectPData(std::int32_t key)
{
    PDataManager* manager = GetPDataManager();
    if (!manager)
        return lc::kNoErr;
    const PDataKey pattern{kPDataAnyCode, kPDataAnyCode, kPDataPageObject, kPDataAnyQualifier};
    std::vector<PDataKey> keys;
    PDataEntry entry{};
    lc::ErrCode err = manager->EnumeratePData(&pattern, key, kPDataEnumFirst, &entry);
    while (err == lc::kNoErr) {
        keys.push_back(PDataKey{entry.creator, entry.dataType, entry.recordType, entry.qualifier});
        err = manager->EnumeratePData(&pattern, key, kPDataEnumNext, &entry);
    }
    lc::IgnoreCode(manager->EnumeratePData(&pattern, key, kPDataEnumEnd, &entry),
                   "ending a walk that has answered");
    if (err != kErrPDataNotFound)
        return err;
    for (const PDataKey& k : keys) {
        if (lc::ErrCode selected = manager->SelectPData(&k, 1); selected != lc::kNoErr)
            return selected;
        if (lc::ErrCode deleted = manager->DeletePDataBlock(key);
            deleted != lc::kNoErr && deleted != kErrPDataNotFound)
            return deleted;
    }
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode FreeSegmentContents(PUBCONTEXT* ctx, SEGMENT* seg, bool listsToo, bool full)
{
    if (!seg)
        return lc::Fail(lc::kErrRefused);
    PUBCONTEXT current{};
    if (!ctx) {
        GetPubContext(&current);
        ctx = &current;
    }
    FreeServices services;
    if (lc::ErrCode err = GetFreeServices(*seg, &services); err != lc::kNoErr)
        return err;
    const std::uint8_t kind = GetSegKind(*seg);
    if (IsFrameWithContent(*seg)) {
        if (lc::ErrCode err = FreeFrameContent(ctx, seg, services); err != lc::kNoErr)
            return err;
    } else if (kind == kSegKindText && (seg->frameFlags & kFrameIsContent) == 0 &&
               seg->text.storyId != -1) {
        if (lc::ErrCode err =
                RemoveTextBlockText(ctx, seg->text.storyId, seg->text.blockEntryId, nullptr);
            err != lc::kNoErr)
            return err;
    }
    if (lc::ErrCode err = FreeOwnedLists(ctx, seg, listsToo, full, services); err != lc::kNoErr)
        return err;
    if (full && listsToo) {
        if (lc::ErrCode err = FreeTransform(ctx, seg); err != lc::kNoErr)
            return err;
    }
    if (lc::ErrCode err = FreeKindData(ctx, seg, services); err != lc::kNoErr)
        return err;
    if (full && listsToo && ctx->store == CurrentPub().store) {
        if (lc::ErrCode err = ReleaseObjectPData(seg->key); err != lc::kNoErr)
            return err;
    }
    // FIXME: the plug-ins' data set for the object in the file's private storage goes with
    // it (the plug-in interface's DeleteObjectPrivateData); the plug-in table has no entry
    // for it yet, so the data set stays until the plug-in code can be asked.
    services.plugins->notifyObjectGone(ctx, seg->key);
    return lc::kNoErr;
}

lc::ErrCode RemoveTextBlockText(PUBCONTEXT* ctx, std::int32_t storyId, std::int32_t blockId,
                                int* wasLast)
{
    if (wasLast)
        *wasLast = 0;
    PUBCONTEXT current{};
    if (!ctx) {
        GetPubContext(&current);
        ctx = &current;
    }
    const StoryServices* stories = nullptr;
    if (lc::ErrCode err = GetServices(&stories); err != lc::kNoErr)
        return err;
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    const HyperlinkServices* hyperlinks = nullptr;
    if (lc::ErrCode err = GetServices(&hyperlinks); err != lc::kNoErr)
        return err;
    const EditServices* edit = nullptr;
    if (lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
        return err;
    // A story open in a story editor window gives up its storage while its streams change
    // and reads its text again afterwards. Without the story editor's table no window shows
    // a story.
    const StoryEditorServices* editor = nullptr;
    if (GetServices(&editor) != lc::kNoErr)
        editor = nullptr;
    const auto changed = [&](lc::ErrCode err) {
        const lc::ErrCode refreshed =
            editor ? editor->refreshShownStory(ctx->store, storyId) : lc::kNoErr;
        return err != lc::kNoErr ? err : refreshed;
    };
    const std::int32_t blocks = stories->storyBlockCount(ctx->store, storyId);
    if (blocks <= 0)
        return lc::kNoErr;
    if (blocks > 1) {
        std::int16_t last = 0;
        if (editor)
            editor->releaseShownStory(ctx->store, storyId);
        const lc::ErrCode err = stories->removeBlockText(ctx->store, storyId, blockId, &last);
        if (err == lc::kNoErr && wasLast)
            *wasLast = last != 0 ? 1 : 0;
        return changed(err);
    }
    const std::int16_t state = tools->toolState();
    const bool loadingText = (state == kToolLoadingText1 || state == kToolLoadingText2) &&
                             CurrentPub().flow.pendingStoryId == storyId;
    if (loadingText)
        return lc::kNoErr;
    const HSTORELIST clipboard = edit->clipboardObjectList();
    if (clipboard == 0 || ctx->pageObjects != clipboard)
        hyperlinks->deleteStoryHyperlinks(ctx->store, storyId);
    // FIXME: the context's master-page list is brought up to date for the deleted story by
    // the page code, which is not built yet.
    if (editor)
        editor->releaseShownStory(ctx->store, storyId);
    return changed(stories->deleteStory(ctx->store, storyId));
}

namespace {

bool IsOpenIn(const PUBCONTEXT& ctx, std::int16_t listId)
{
    for (const HSTORELIST list : {ctx.pageObjects, ctx.masterObjects, ctx.frameContents}) {
        if (list != 0 && FSGetListId(list) == listId)
            return true;
    }
    return false;
}

// The hyper-content manager's consent for every object of the list.
lc::ErrCode AskHyperContent(HSTORELIST list, const HyperlinkServices& hyperlinks)
{
    const std::int32_t count = CountOf(list);
    for (std::int32_t i = 0; i < count; ++i) {
        SEGMENT* seg = LockAt(list, i);
        if (!seg)
            return FSIterStatus(list);
        const lc::ErrCode err = hyperlinks.updateObjectHyperlinks(seg);
        if (err == kErrHyperContentRefused)
            return lc::Fail(lc::kErrRefused);
        if (err != lc::kNoErr)
            return err;
    }
    Release(list);
    return lc::kNoErr;
}

struct DeleteServices {
    const HyperlinkServices* hyperlinks = nullptr;
    const ColorServices* color = nullptr;
    const PaletteServices* palettes = nullptr;
};

// One object of a list being deleted.
lc::ErrCode DeleteListObject(PUBCONTEXT* page, std::int32_t index, const DeleteServices& services,
                             bool* hyperlinkGone)
{
    const HSTORELIST list = page->pageObjects;
    SEGMENT* seg = LockAt(list, index);
    if (!seg)
        return FSIterStatus(list);
    if ((seg->frameFlags & kFrameIsContent) != 0)
        return lc::kNoErr;
    if (services.hyperlinks->hasHyperlink(seg)) {
        services.hyperlinks->deleteObjectHyperlink(seg);
        *hyperlinkGone = true;
    }
    const std::uint8_t kind = GetSegKind(*seg);
    if (kind == kSegKindText && seg->text.storyId != -1)
        services.hyperlinks->updateStoryLinksOnBlockDelete(page->store, seg->text.storyId,
                                                            seg->text.blockEntryId);
    if (KindNamesColors(kind)) {
        services.color->releaseGraphicColors(seg);
        services.palettes->redrawColorsPalette();
    }
    if (IsFrame(seg)) {
        SEGREF ref{{page->pageListId, index, kFramePosState}, seg->key};
        Release(list);
        return RemoveFromThread(&ref, 0, true, page);
    }
    const lc::ErrCode err = FreeSegmentContents(page, seg, true, true);
    if (LockAt(list, index))
        MarkChanged(list);
    return err;
}

}  // namespace

lc::ErrCode DeletePageObjectList(PUBCONTEXT* ctx, std::int16_t listId)
{
    if (!ctx)
        return lc::Fail(lc::kErrRefused);
    // A list the context holds open cannot be deleted: refused before anything is freed.
    if (IsOpenIn(*ctx, listId))
        return lc::Fail(kErrStoreBusy);
    DeleteServices services;
    if (lc::ErrCode err = GetServices(&services.hyperlinks); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = GetServices(&services.color); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = GetServices(&services.palettes); err != lc::kNoErr)
        return err;

    PUBCONTEXT page = *ctx;
    page.pageListId = listId;
    bool hyperlinkGone = false;
    lc::ErrCode err = lc::kNoErr;
    {
        ListCloser closeList;
        ListCloser closeContents;
        if (err = FSOpenList(ctx->store, listId, 1, &page.pageObjects); err != lc::kNoErr)
            return err;
        closeList.Own(page.pageObjects);
        if (err = AskHyperContent(page.pageObjects, *services.hyperlinks); err != lc::kNoErr)
            return err;
        if (page.frameContents == 0 && ctx->contentListId != -1) {
            if (err = FSOpenList(ctx->store, ctx->contentListId, 1, &page.frameContents);
                err != lc::kNoErr)
                return err;
            closeContents.Own(page.frameContents);
        }
        const std::int32_t count = CountOf(page.pageObjects);
        for (std::int32_t i = 0; i < count && err == lc::kNoErr; ++i)
            err = DeleteListObject(&page, i, services, &hyperlinkGone);
        Release(page.pageObjects);
    }
    if (err == lc::kNoErr)
        err = FSDeleteList(ctx->store, listId);
    if (hyperlinkGone)
        services.hyperlinks->resetHyperlinkPending();
    return err;
}
