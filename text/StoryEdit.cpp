#include "text/StoryEdit.h"

#include "text/RangeAttrs.h"

#include "text/RunLists.h"
#include "text/TextCursor.h"

#include "store/DefaultsRecord.h"
#include "store/FrameContent.h"
#include "store/ObjectRecords.h"
#include "store/PageObjectLists.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/Predicates.h"
#include "store/Scopes.h"
#include "store/SegXformStore.h"
#include "store/Segment.h"
#include "store/StoreDescription.h"
#include "store/services/ColorServices.h"
#include "store/services/ComposeServices.h"
#include "store/services/LinkServices.h"
#include "store/services/ToolsServices.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

// An insertion keeps, for each run list, a copy of the few runs around the insertion point as
// they were before its step, so that a failure can take the steps back in reverse order by
// putting those runs back: the lists then read byte for byte as before, an object anchored by
// the insertion is dropped from its list without being freed (it stays the caller's), and a
// marker list made by the insertion is deleted again.

namespace {

using Byte = std::uint8_t;

constexpr std::size_t kInlineSegmentAt = 4;
constexpr std::size_t kLinkSubtypeAt = 3;
constexpr Byte kLinkSubtypePageReference = 1;

void ResetCaches(StoryStorage* storage)
{
    for (RunCache& cache : storage->caches)
        cache = RunCache{};
}

// The steps of an insertion, in the order they run, and the list each one changes.
enum InsertStep : int {
    kStepChars,
    kStepTypeSpecs,
    kStepParaSpecs,
    kStepTabSpecs,
    kStepCharFeatures,
    kStepRangeAttrs,
    kStepInlineObjects,
    kStepLinkMarkers,
    kStepCount
};
constexpr int kSlotOfStep[kStepCount] = {kSlotChars,        kSlotTypeSpecs,  kSlotParaSpecs,
                                         kSlotTabSpecs,     kSlotCharFeatures, kSlotRangeAttrs,
                                         kSlotInlineObjects, kSlotLinkMarkers};

// The runs around an insertion point as they were before a step: the step changes its list
// only there (it extends, splits or makes a run at the point, and merges its neighbours), so
// that putting these runs back in place of what the window became takes the step back
// exactly, even when it stopped half-way.
struct RunWindow {
    bool saved = false;           // SaveWindow ran through
    bool hadList = false;
    std::int32_t first = 0;       // the window's first run
    std::uint32_t listCount = 0;  // the list's runs before the step
    std::uint32_t runs = 0;       // the window's runs
    std::vector<Byte> bytes;
};

// One run before the point (merges), the run holding the character before it, and three after
// (the run at the point, a run the step may extend, empty runs a walk steps over).
constexpr std::int32_t kWindowBefore = 1;
constexpr std::int32_t kWindowAfter = 4;

lc::ErrCode SaveWindow(StoryStorage* storage, int slot, std::int32_t position, RunWindow* window)
{
    const HSTORELIST list = storage->lists[slot];
    window->hadList = list != 0;
    window->saved = !list;
    if (!list)
        return lc::kNoErr;
    RunCache probe = *CacheOfSlot(storage, slot);   // the storage's cache stays as it was
    std::int32_t index = 0;
    std::int32_t offset = 0;
    if (lc::ErrCode err = FindRunBefore(list, &probe, position, &index, &offset, nullptr);
        err != lc::kNoErr)
        return err;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    window->first = std::max(index - kWindowBefore, 0);
    const std::int32_t last = std::min(index + kWindowAfter, count);
    window->listCount = static_cast<std::uint32_t>(count);
    window->runs = static_cast<std::uint32_t>(last - window->first);
    window->bytes.resize(static_cast<std::size_t>(window->runs) * FSGetListElementSize(list));
    if (lc::ErrCode err = FSReadBytes(list, window->first, window->runs, window->bytes.data());
        err != lc::kNoErr)
        return err;
    window->saved = true;
    return lc::kNoErr;
}

// Puts the window back. Errors are not answered: the failed step's own code is.
void RestoreWindow(StoryStorage* storage, int slot, const RunWindow& window)
{
    HSTORELIST list = storage->lists[slot];
    if (!list || !window.saved)
        return;
    if (!window.hadList) {
        // Made by this insertion: it goes again.
        const std::int16_t id = FSGetListId(list);
        lc::IgnoreCode(FSCloseList(list), "made by the failed insertion");
        lc::IgnoreCode(FSDeleteList(storage->context.store, id), "made by the failed insertion");
        storage->lists[slot] = 0;
        return;
    }
    const std::int64_t now = FSGetListElementCount(list);
    const std::int64_t changed =
        static_cast<std::int64_t>(window.runs) + now - static_cast<std::int64_t>(window.listCount);
    if (changed < 0 || window.first + changed > now)
        return;   // not a change of this window's making
    if (changed > 0)
        lc::IgnoreCode(FSChangeElements(list, 1, window.first, static_cast<std::uint32_t>(changed),
                                        0, 0),
                       "undoing a failed insertion");
    if (window.runs > 0)
        lc::IgnoreCode(FSInsertBytes(list, window.first, window.runs, 0, window.bytes.data()),
                       "undoing a failed insertion");
}

lc::ErrCode RunStep(StoryStorage* storage, int step, std::int32_t p, std::uint32_t n,
                    const char* text, const Byte* const* records)
{
    const int slot = kSlotOfStep[step];
    const Byte* record = records[step];
    switch (step) {
    case kStepChars:
        return FSInsertBytes(storage->lists[kSlotChars], p, n, 0, text);
    case kStepRangeAttrs:
        return InsertRangeAttrRun(storage, p, record, n);
    case kStepInlineObjects:
    case kStepLinkMarkers:
        if (record)
            return InsertMarkerRun(storage, CacheOfSlot(storage, slot), p, record,
                                   step == kStepInlineObjects ? kInlineObjectRunType
                                                              : kLinkMarkerRunType,
                                   n);
        if (!storage->lists[slot])
            return lc::kNoErr;   // made on first use, covering the text there is then
        return ExtendMarkerRun(storage->lists[slot], CacheOfSlot(storage, slot), p, n);
    default:
        return ExtendRunForInsert(storage->lists[slot], CacheOfSlot(storage, slot), p, record, n);
    }
}

// Copies the list `*listId` of `from` into a new list of `to` of the same record type; *listId
// becomes the new id, -1 on failure (nothing left made). -1 does nothing.
lc::ErrCode CopyStoredList(HSTORE from, HSTORE to, std::int16_t* listId)
{
    if (*listId == -1)
        return lc::kNoErr;
    const std::int16_t sourceId = *listId;
    *listId = -1;
    HSTORELIST source = 0;
    if (lc::ErrCode err = FSOpenList(from, sourceId, 0, &source); err != lc::kNoErr)
        return err;
    std::int16_t newId = -1;
    lc::ErrCode err = FSNewList(to, FSGetListType(source), &newId);
    HSTORELIST target = 0;
    if (err == lc::kNoErr)
        err = FSOpenList(to, newId, 1, &target);
    const std::uint32_t count = FSGetListElementCount(source);
    if (err == lc::kNoErr && count > 0)
        err = FSChangeElements(source, 2, 0, count, target, -2);
    if (target) {
        if (lc::ErrCode closed = FSCloseList(target); err == lc::kNoErr)
            err = closed;
    }
    lc::IgnoreCode(FSCloseList(source), "opened read-only");
    if (err != lc::kNoErr) {
        if (newId != -1)
            lc::IgnoreCode(FSDeleteList(to, newId), "the copy failed");
        return err;
    }
    *listId = newId;
    return lc::kNoErr;
}

bool HasStoredXformRef(std::int32_t ref) { return ref != 0 && ref != -1; }

}  // namespace

bool HasInlineObject(const StoryRunRecords& records)
{
    return records.inlineObject[kMarkerPresentAt] == 1;
}

bool HasLinkMarker(const StoryRunRecords& records)
{
    return records.linkMarker[kMarkerPresentAt] == 1;
}

lc::ErrCode InsertStoryText(StoryStorage* storage, std::int32_t position, std::uint16_t count,
                            const char* text, const std::uint8_t* typeSpec,
                            const std::uint8_t* paraSpec, const std::uint8_t* tabSpec,
                            const std::uint8_t* inlineObject, const std::uint8_t* linkMarker,
                            const std::uint8_t* rangeAttr, const std::uint8_t* charFeature)
{
    if (!storage || !storage->lists[kSlotChars])
        return lc::Fail(lc::kErrRefused);
    const auto chars = static_cast<std::int32_t>(StoryCharCount(storage));
    if (position == -2)
        position = chars;
    if (position < 0 || position > chars)
        return lc::Fail(kErrStoreBadArgument);
    if (count == 0)
        return lc::kNoErr;
    if (!text)
        return lc::Fail(lc::kErrRefused);
    const Byte* const records[kStepCount] = {nullptr,     typeSpec,   paraSpec,
                                             tabSpec,     charFeature, rangeAttr,
                                             inlineObject, linkMarker};
    RunWindow windows[kStepCount];
    for (int step = 0; step < kStepCount; ++step) {
        lc::ErrCode err = lc::kNoErr;
        if (step != kStepChars)
            err = SaveWindow(storage, kSlotOfStep[step], position, &windows[step]);
        if (err == lc::kNoErr)
            err = RunStep(storage, step, position, count, text, records);
        if (err == lc::kNoErr)
            continue;
        // This step and those before it, in reverse order; the failed one may have stopped
        // half-way and is taken back from where it stopped.
        for (int back = step; back >= 0; --back) {
            if (back == kStepChars) {
                if (back < step)
                    lc::IgnoreCode(FSChangeElements(storage->lists[kSlotChars], 1, position,
                                                    count, 0, 0),
                                   "undoing a failed insertion");
            } else {
                RestoreWindow(storage, kSlotOfStep[back], windows[back]);
            }
        }
        ResetCaches(storage);
        return err;
    }
    return lc::kNoErr;
}

lc::ErrCode InsertTextWithRuns(StoryStorage* storage, std::int32_t position, std::uint16_t count,
                               const char* text, const std::uint8_t* typeSpec,
                               const std::uint8_t* paraSpec, const std::uint8_t* tabSpec,
                               const std::uint8_t* inlineObject, const std::uint8_t* linkMarker)
{
    return InsertStoryText(storage, position, count, text, typeSpec, paraSpec, tabSpec,
                           inlineObject, linkMarker, nullptr, nullptr);
}

lc::ErrCode DeleteStoryText(StoryStorage* storage, std::int32_t position, std::uint32_t count)
{
    if (!storage || !storage->lists[kSlotChars])
        return lc::Fail(lc::kErrRefused);
    const std::uint32_t chars = StoryCharCount(storage);
    if (position < 0 || static_cast<std::uint32_t>(position) > chars ||
        count > chars - static_cast<std::uint32_t>(position))
        return lc::Fail(kErrStoreBadArgument);
    if (count == 0)
        return lc::kNoErr;
    if (lc::ErrCode err = FSChangeElements(storage->lists[kSlotChars], 1, position, count, 0, 0);
        err != lc::kNoErr)
        return err;
    // The range-attribute runs lose the annotations the deleted text touched.
    constexpr int kOrder[] = {kSlotTypeSpecs,   kSlotParaSpecs,  kSlotTabSpecs,
                              kSlotInlineObjects, kSlotLinkMarkers, kSlotRangeAttrs,
                              kSlotCharFeatures};
    for (int slot : kOrder) {
        if (slot == kSlotRangeAttrs) {
            if (lc::ErrCode err = DeleteRangeAttrRuns(storage, position, count); err != lc::kNoErr)
                return err;
            continue;
        }
        if (lc::ErrCode err = ShrinkListRuns(storage, storage->lists[slot],
                                             CacheOfSlot(storage, slot), position, count);
            err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

lc::ErrCode GetRunSpecsAt(StoryStorage* storage, std::int32_t position, std::uint32_t limit,
                          StoryRunRecords* records, std::uint32_t* pieceLength)
{
    if (pieceLength)
        *pieceLength = 0;
    if (!storage || !records)
        return lc::Fail(lc::kErrRefused);
    std::uint32_t c = limit;
    // Reads the run at the position: its record into `out` (the slot's size) and what is left
    // of it from the position.
    const auto readRun = [&](int slot, Byte* out, std::size_t size,
                             std::uint32_t* remaining) -> lc::ErrCode {
        const HSTORELIST list = storage->lists[slot];
        std::int32_t index = 0;
        std::int32_t offset = 0;
        Byte* run = nullptr;
        if (lc::ErrCode err = FindRunAt(list, CacheOfSlot(storage, slot), position, &index, &offset,
                                        &run);
            err != lc::kNoErr)
            return err;
        if (FSGetListElementSize(list) != size) {
            lc::IgnoreCode(FSReleaseElement(list), "read");
            return lc::Fail(kErrStoreDamaged);
        }
        std::memcpy(out, run, size);
        lc::IgnoreCode(FSReleaseElement(list), "copied");
        const std::int32_t length = lc::LoadLE16(out);
        *remaining = offset < length ? static_cast<std::uint32_t>(length - offset) : 0;
        return lc::kNoErr;
    };

    struct Plain {
        int slot;
        Byte* out;
        std::size_t size;
    };
    const Plain plain[] = {
        {kSlotTypeSpecs, records->typeSpec, sizeof records->typeSpec},
        {kSlotParaSpecs, records->paraSpec, sizeof records->paraSpec},
        {kSlotTabSpecs, records->tabSpec, sizeof records->tabSpec},
        {kSlotCharFeatures, records->charFeature, sizeof records->charFeature},
    };
    for (const Plain& p : plain) {
        std::uint32_t remaining = 0;
        if (lc::ErrCode err = readRun(p.slot, p.out, p.size, &remaining); err != lc::kNoErr)
            return err;
        if (remaining > 0)
            c = std::min(c, remaining);
    }

    {
        std::uint32_t remaining = 0;
        if (lc::ErrCode err = readRun(kSlotRangeAttrs, records->rangeAttr,
                                      sizeof records->rangeAttr, &remaining);
            err != lc::kNoErr)
            return err;
        const std::uint32_t length = lc::LoadLE16(records->rangeAttr);
        const bool feature = lc::LoadLE16(records->rangeAttr + kRangeFeatureAt) != 0;
        if (feature && !(remaining == length && c >= remaining))
            std::memset(records->rangeAttr, 0, sizeof records->rangeAttr);
        if (remaining > 0)
            c = std::min(c, remaining);
    }

    const auto readMarker = [&](int slot, Byte* out, std::size_t size) -> lc::ErrCode {
        std::memset(out, 0xFF, size);
        if (!storage->lists[slot])
            return lc::kNoErr;
        std::vector<Byte> run(size);
        std::uint32_t remaining = 0;
        if (lc::ErrCode err = readRun(slot, run.data(), size, &remaining); err != lc::kNoErr)
            return err;
        if (run[kMarkerPresentAt] == 1 && remaining != 0 && remaining <= c) {
            std::memcpy(out, run.data(), size);
            c = remaining;
        }
        return lc::kNoErr;
    };
    if (lc::ErrCode err = readMarker(kSlotInlineObjects, records->inlineObject,
                                     sizeof records->inlineObject);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = readMarker(kSlotLinkMarkers, records->linkMarker,
                                     sizeof records->linkMarker);
        err != lc::kNoErr)
        return err;
    if (HasLinkMarker(*records))
        std::memset(records->inlineObject, 0xFF, sizeof records->inlineObject);
    if (pieceLength)
        *pieceLength = c;
    return lc::kNoErr;
}

lc::ErrCode CopyInlineObjectData(const PUBCONTEXT* sourceCtx, const std::uint8_t* sourceSeg,
                                 const PUBCONTEXT* targetCtx, std::uint8_t* targetSeg)
{
    if (!sourceCtx || !sourceSeg || !targetCtx || !targetSeg)
        return lc::Fail(lc::kErrRefused);
    SEGMENT source;
    SEGMENT target;
    std::memcpy(&source, sourceSeg, sizeof source);
    std::memcpy(&target, targetSeg, sizeof target);
    const HSTORE from = sourceCtx->store;
    const HSTORE to = targetCtx->store;
    const std::uint8_t kind = GetSegKind(source);

    // Every reference starts cleared, so that a failure half-way leaves nothing shared with
    // the source, and what was copied can be freed.
    target.wrapListId = -1;
    target.transformRef = -1;
    const bool graphic = kind == 2 || kind == 6 || kind == 8 || kind == 9 || kind == 10 ||
                         kind == 15;
    if (kind == kSegKindPolygon)
        target.polygon.pointListId = -1;
    if (graphic) {
        target.graphic.dataListId = -1;
        // FIXME: the link record (52) and the colour-management data (68, 72) are copied by
        // the links code and the list transfer (CopyColorCmsData) once they have entries; the
        // copy has none of its own until then, and shares none with its source.
        target.graphic.linkId = -1;
        target.graphic.cmsHandle68 = 0;
        target.graphic.cmsHandle72 = 0;
        target.graphic.imageRef = -1;
    }
    if (kind == kSegKindBuiltInGraphic) {
        target.builtIn.word48 = -1;
        target.builtIn.dataListId = -1;
        // FIXME: kind 11's link record (52) comes with the links table's entry for it.
        target.builtIn.word52 = -1;
    }

    lc::ErrCode err = lc::kNoErr;
    std::int16_t id = source.wrapListId;
    err = CopyStoredList(from, to, &id);
    target.wrapListId = id;
    if (err == lc::kNoErr && kind == kSegKindPolygon) {
        id = source.polygon.pointListId;
        err = CopyStoredList(from, to, &id);
        target.polygon.pointListId = id;
    }
    if (err == lc::kNoErr && HasStoredXformRef(source.transformRef))
        err = CopySegXform(SegXformContextOf(*sourceCtx), SegXformContextOf(*targetCtx), &source,
                           &target);
    if (err == lc::kNoErr && graphic) {
        id = source.graphic.dataListId;
        err = CopyStoredList(from, to, &id);
        target.graphic.dataListId = id;
        if (err == lc::kNoErr && source.graphic.imageRef != -1) {
            const LinkServices* links = nullptr;
            err = GetServices(&links);
            if (err == lc::kNoErr)
                err = links->copyImageSegRecord(&source, &target);
        }
    }
    if (err == lc::kNoErr && kind == kSegKindBuiltInGraphic) {
        id = source.builtIn.word48;
        err = CopyStoredList(from, to, &id);
        target.builtIn.word48 = id;
        if (err == lc::kNoErr) {
            id = source.builtIn.dataListId;
            err = CopyStoredList(from, to, &id);
            target.builtIn.dataListId = id;
        }
        // The copy names the colours its source names: each counts one use more.
        const ColorServices* color = nullptr;
        if (err == lc::kNoErr)
            err = GetServices(&color);
        if (err == lc::kNoErr)
            err = color->addGraphicColors(&source);
    }
    if (err != lc::kNoErr) {
        PUBCONTEXT local = *targetCtx;
        lc::IgnoreCode(FreeSegmentContents(&local, &target, true, true), "undoing a failed copy");
    }
    std::memcpy(targetSeg, &target, sizeof target);
    return err;
}

lc::ErrCode CopyStoryText(StoryStorage* source, StoryStorage* target, std::int32_t start,
                          std::int32_t length, std::int32_t targetPosition)
{
    if (!source || !target || !source->lists[kSlotChars] || !target->lists[kSlotChars])
        return lc::Fail(lc::kErrRefused);
    const auto sourceChars = static_cast<std::int64_t>(StoryCharCount(source));
    const auto targetChars = static_cast<std::int32_t>(StoryCharCount(target));
    if (start < 0 || length < 0 || start + static_cast<std::int64_t>(length) > sourceChars)
        return lc::Fail(kErrStoreBadArgument);
    const std::int32_t t = targetPosition == -2 ? targetChars : targetPosition;
    if (t < 0 || t > targetChars)
        return lc::Fail(kErrStoreBadArgument);
    std::int32_t a = start;
    std::int32_t end = start + length;
    const bool same = source == target;
    if (same && t > a && t < end)
        return lc::Fail(kErrStoreBadArgument);   // the copy would run into itself

    const bool otherPub = source->context.store != target->context.store;
    std::vector<char> buffer(std::min<std::uint32_t>(static_cast<std::uint32_t>(length),
                                                     kMaxInsertCount));
    StoryRunRecords records;
    std::int32_t w = t;
    lc::ErrCode err = lc::kNoErr;
    while (a < end) {
        std::uint32_t piece = 0;
        err = GetRunSpecsAt(source, a,
                            std::min<std::uint32_t>(static_cast<std::uint32_t>(end - a),
                                                    kMaxInsertCount),
                            &records, &piece);
        if (err == lc::kNoErr && piece == 0)
            err = lc::Fail(kErrStoreDamaged);
        if (err == lc::kNoErr)
            err = FSReadBytes(source->lists[kSlotChars], a, piece, buffer.data());
        if (err != lc::kNoErr)
            break;
        const bool object = HasInlineObject(records);
        if (object) {
            err = CopyInlineObjectData(&source->context, records.inlineObject + kInlineSegmentAt,
                                       &target->context, records.inlineObject + kInlineSegmentAt);
            if (err != lc::kNoErr)
                break;
        }
        if (HasLinkMarker(records) && otherPub &&
            records.linkMarker[kLinkSubtypeAt] == kLinkSubtypePageReference) {
            // FIXME: an index page reference copied into another publication takes a copy of
            // its topic into that publication's topic list and names the copy, once index
            // topics are built; until then it keeps the topic id it had.
        }
        err = InsertStoryText(target, w, static_cast<std::uint16_t>(piece), buffer.data(),
                              records.typeSpec, records.paraSpec, records.tabSpec,
                              object ? records.inlineObject : nullptr,
                              HasLinkMarker(records) ? records.linkMarker : nullptr,
                              records.rangeAttr, records.charFeature);
        if (err != lc::kNoErr) {
            if (object) {
                SEGMENT copied;
                std::memcpy(&copied, records.inlineObject + kInlineSegmentAt, sizeof copied);
                PUBCONTEXT local = target->context;
                lc::IgnoreCode(FreeSegmentContents(&local, &copied, true, true),
                               "the copy's data, not inserted");
            }
            break;
        }
        const auto n = static_cast<std::int32_t>(piece);
        if (same && w <= a) {
            // The source text moved on by the piece inserted before it.
            a += n;
            end += n;
        }
        w += n;
        a += n;
    }
    if (err != lc::kNoErr && w > t)
        lc::IgnoreCode(DeleteStoryText(target, t, static_cast<std::uint32_t>(w - t)),
                       "undoing a failed copy");
    return err;
}

// ---- Composed text ----------------------------------------------------------------------------

namespace {

bool IsComposed(const StoryStorage* storage)
{
    return storage->plain == 0 && storage->lists[kSlotBlocks] != 0 &&
           storage->lists[kSlotLineRuns] != 0;
}

void SetNeedsCompose(StoryStorage* storage)
{
    storage->flags = static_cast<std::int16_t>(static_cast<std::uint16_t>(storage->flags) |
                                               kStoryNeedsCompose);
}

// Marks the element `list` has locked as written.
lc::ErrCode MarkLocked(HSTORELIST list)
{
    FSSetListChanged(list);
    return FSMarkModified(FSGetListCurrentBlock(list));
}

// The entry of block `index`, locked; kErrStoreDamaged when the list cannot give it.
lc::ErrCode LockBlockEntry(HSTORELIST blocks, std::int32_t index, BlockEntry** entry)
{
    *entry = nullptr;
    if (index < 0 || index >= static_cast<std::int32_t>(FSGetListElementCount(blocks)))
        return lc::Fail(kErrStoreDamaged);
    std::uint8_t* element = FSLockElement(blocks, index, 0);
    if (!element) {
        const lc::ErrCode err = FSIterStatus(blocks);
        return err != lc::kNoErr ? err : lc::Fail(kErrStoreDamaged);
    }
    *entry = reinterpret_cast<BlockEntry*>(element);
    return lc::kNoErr;
}

// Marks block entries [first, last] for composing.
lc::ErrCode MarkBlocks(HSTORELIST blocks, std::int32_t first, std::int32_t last)
{
    lc::ErrCode err = lc::kNoErr;
    for (std::int32_t i = first; i <= last && err == lc::kNoErr; ++i) {
        BlockEntry* entry = nullptr;
        err = LockBlockEntry(blocks, i, &entry);
        if (err == lc::kNoErr) {
            entry->flags = static_cast<std::uint16_t>(entry->flags | kBlockEntryRecompose);
            err = MarkLocked(blocks);
        }
    }
    lc::IgnoreCode(FSReleaseElement(blocks), "written");
    return err;
}

// Flags line runs [first, last] changed.
lc::ErrCode FlagRunsChanged(const TextCursor& cursor, std::int32_t first, std::int32_t last)
{
    const HSTORELIST lines = cursor.storage->lists[kSlotLineRuns];
    lc::ErrCode err = lc::kNoErr;
    for (std::int32_t i = first; i <= last && err == lc::kNoErr; ++i) {
        LineRun* run = nullptr;
        err = LockCursorLineRun(&cursor, i, &run);
        if (err == lc::kNoErr) {
            run->flags = static_cast<std::uint16_t>(run->flags | kLineRunChanged);
            err = MarkLocked(lines);
        }
    }
    lc::IgnoreCode(FSReleaseElement(lines), "written");
    return err;
}

// The cursor on block 0 with the lines of the word before `position` marked, then sought to
// the position; *run the run reached (locked), or null.
lc::ErrCode PrepareComposedCursor(StoryStorage* storage, std::int32_t position,
                                  std::int16_t atEnd, TextCursor* cursor, LineRun** run)
{
    *run = nullptr;
    if (!IsComposed(storage))
        return lc::Fail(kErrPlainStory);
    if (lc::ErrCode err = InitTextCursor(storage, cursor, 0); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = MarkLinesFromWordStart(cursor, position); err != lc::kNoErr)
        return err;
    return SeekTextCursor(cursor, position, atEnd, run);
}

}  // namespace

lc::ErrCode FindWordStartBefore(HSTORELIST chars, std::int32_t position, std::int32_t* start)
{
    if (!start)
        return lc::Fail(lc::kErrRefused);
    *start = 0;
    if (position <= 0)
        return lc::kNoErr;
    if (position > static_cast<std::int32_t>(FSGetListElementCount(chars)))
        return lc::Fail(kErrStoreBadArgument);
    const ComposeServices* compose = nullptr;
    if (lc::ErrCode err = GetServices(&compose); err != lc::kNoErr)
        return err;
    // The stream is read backwards a chunk at a time; reads leave its lock alone.
    constexpr std::int32_t kChunk = 256;
    Byte chunk[kChunk];
    std::int32_t chunkStart = position;
    std::int32_t i = position - 1;
    std::uint16_t flags = 0;
    for (; i >= 0; --i) {
        if (i < chunkStart) {
            chunkStart = std::max(i - kChunk + 1, 0);
            if (lc::ErrCode err = FSReadBytes(chars, chunkStart,
                                              static_cast<std::uint32_t>(i - chunkStart + 1),
                                              chunk);
                err != lc::kNoErr)
                return err;
        }
        flags = compose->charClassFlags(chunk[i - chunkStart]);
        if ((flags & kClassWordRun) == 0 || (flags & kClassWordStop) != 0)
            break;
    }
    if (i < 0)
        return lc::kNoErr;
    *start = (flags & kClassCleanBreak) != 0 ? i + 1 : i;
    return lc::kNoErr;
}

lc::ErrCode MarkLinesFromWordStart(TextCursor* cursor, std::int32_t position)
{
    if (!cursor || !cursor->storage)
        return lc::Fail(lc::kErrRefused);
    StoryStorage* storage = cursor->storage;
    if (!IsComposed(storage))
        return lc::Fail(kErrPlainStory);
    std::int32_t w = 0;
    if (lc::ErrCode err = FindWordStartBefore(storage->lists[kSlotChars], position, &w);
        err != lc::kNoErr)
        return err;
    if (w >= position)
        return lc::kNoErr;
    SetNeedsCompose(storage);
    LineRun* run = nullptr;
    if (lc::ErrCode err = SeekTextCursor(cursor, w, 0, &run); err != lc::kNoErr)
        return err;
    const HSTORELIST lines = storage->lists[kSlotLineRuns];
    const std::int32_t firstBlock = cursor->block;
    std::int32_t lastBlock = firstBlock;
    lc::ErrCode err = lc::kNoErr;
    while (run) {
        run->flags = static_cast<std::uint16_t>(run->flags | kLineRunChanged);
        if (err = MarkLocked(lines); err != lc::kNoErr)
            break;
        lastBlock = cursor->block;
        if (cursor->runStart + cursor->runLength >= position)
            break;
        if (err = NextCursorRun(cursor, &run, 0); err != lc::kNoErr)
            break;
    }
    lc::IgnoreCode(FSReleaseElement(lines), "written");
    if (err != lc::kNoErr || firstBlock == kPastLastBlock)
        return err;
    if (lastBlock == kPastLastBlock)
        lastBlock = CursorBlockCount(cursor) - 1;
    return MarkBlocks(storage->lists[kSlotBlocks], firstBlock, lastBlock);
}

lc::ErrCode GrowRunsForInsert(StoryStorage* storage, std::int32_t position, std::uint32_t count)
{
    if (!storage)
        return lc::Fail(lc::kErrRefused);
    TextCursor cursor{};
    LineRun* run = nullptr;
    if (lc::ErrCode err = PrepareComposedCursor(storage, position, 0, &cursor, &run);
        err != lc::kNoErr)
        return err;
    SetNeedsCompose(storage);
    const HSTORELIST blocks = storage->lists[kSlotBlocks];
    const HSTORELIST lines = storage->lists[kSlotLineRuns];
    std::uint32_t left = count;
    while (cursor.block != kPastLastBlock) {
        // The run first: the line-run list keeps its own lock while the entry is locked.
        BlockEntry* entry = nullptr;
        if (lc::ErrCode err = LockBlockEntry(blocks, cursor.block, &entry); err != lc::kNoErr)
            return err;
        entry->flags = static_cast<std::uint16_t>(entry->flags | kBlockEntryRecompose);
        const std::uint32_t held = entry->charCount;
        const std::uint32_t room = held < kMaxBlockChars ? kMaxBlockChars - held : 0;
        const std::uint32_t take = std::min(left, room);
        entry->charCount = static_cast<std::uint16_t>(held + take);
        lc::ErrCode err = MarkLocked(blocks);
        lc::IgnoreCode(FSReleaseElement(blocks), "written");
        if (err != lc::kNoErr)
            return err;
        cursor.blockChars = static_cast<std::uint16_t>(held + take);
        if (run) {
            run->length = static_cast<std::uint16_t>(run->length + take);
            run->flags = static_cast<std::uint16_t>(run->flags | kLineRunChanged);
            err = MarkLocked(lines);
            lc::IgnoreCode(FSReleaseElement(lines), "written");
            if (err != lc::kNoErr)
                return err;
            cursor.runLength = static_cast<std::uint16_t>(cursor.runLength + take);
        }
        left -= take;
        if (left == 0)
            return lc::kNoErr;
        // The block is full: the rest of its lines are composed again, and what is left goes
        // on to the next block's first line.
        if (run && cursor.run + 1 < cursor.blockFirstRun + cursor.blockRuns) {
            if (err = FlagRunsChanged(cursor, cursor.run + 1,
                                      cursor.blockFirstRun + cursor.blockRuns - 1);
                err != lc::kNoErr)
                return err;
        }
        BlockEntry* next = nullptr;
        if (err = NextCursorBlock(&cursor, &next, 1, 0); err != lc::kNoErr)
            return err;
        lc::IgnoreCode(FSReleaseElement(blocks), "read");
        if (!next)
            break;
        run = nullptr;
        if (cursor.blockRuns != 0 && cursor.run >= 0) {
            if (err = LockCursorLineRun(&cursor, cursor.run, &run); err != lc::kNoErr)
                return err;
        }
    }
    return FSIterStatus(blocks);
}

lc::ErrCode ShrinkRunsForDelete(StoryStorage* storage, std::int32_t position, std::uint32_t count)
{
    if (!storage)
        return lc::Fail(lc::kErrRefused);
    TextCursor cursor{};
    LineRun* at = nullptr;
    if (lc::ErrCode err = PrepareComposedCursor(storage, position, 1, &cursor, &at);
        err != lc::kNoErr)
        return err;
    SetNeedsCompose(storage);
    const HSTORELIST blocks = storage->lists[kSlotBlocks];
    const HSTORELIST lines = storage->lists[kSlotLineRuns];
    lc::IgnoreCode(FSReleaseElement(lines), "walked by index below");

    lc::ErrCode err = lc::kNoErr;
    if (cursor.block != kPastLastBlock) {
        const auto blockCount = static_cast<std::int32_t>(FSGetListElementCount(blocks));
        std::uint32_t left = count;
        std::int64_t offset = position - cursor.blockStart;
        for (std::int32_t b = cursor.block; left > 0 && b < blockCount && err == lc::kNoErr;
             ++b, offset = 0) {
            BlockEntry* entry = nullptr;
            if (err = LockBlockEntry(blocks, b, &entry); err != lc::kNoErr)
                break;
            const std::int64_t room = std::max<std::int64_t>(entry->charCount - offset, 0);
            const auto take = static_cast<std::uint32_t>(std::min<std::int64_t>(left, room));
            entry->charCount = static_cast<std::uint16_t>(entry->charCount - take);
            entry->flags = static_cast<std::uint16_t>(entry->flags | kBlockEntryRecompose);
            err = MarkLocked(blocks);
            left -= take;
        }
        lc::IgnoreCode(FSReleaseElement(blocks), "written");
    }
    if (err != lc::kNoErr || cursor.run < 0)
        return err;

    const auto runCount = static_cast<std::int32_t>(FSGetListElementCount(lines));
    std::uint32_t left = count;
    std::int64_t offset = position - cursor.runStart;
    for (std::int32_t i = cursor.run; left > 0 && i < runCount && err == lc::kNoErr;
         ++i, offset = 0) {
        LineRun* run = nullptr;
        if (err = LockCursorLineRun(&cursor, i, &run); err != lc::kNoErr)
            break;
        if (run->length <= offset)
            continue;   // no characters here from the position on
        const auto take = static_cast<std::uint32_t>(
            std::min<std::int64_t>(left, run->length - offset));
        run->length = static_cast<std::uint16_t>(run->length - take);
        run->flags = static_cast<std::uint16_t>(run->flags | kLineRunChanged |
                                                (run->length == 0 ? kLineRunEmpty : 0));
        err = MarkLocked(lines);
        left -= take;
    }
    lc::IgnoreCode(FSReleaseElement(lines), "written");
    return err;
}

// ---- The story's text blocks ------------------------------------------------------------------

namespace {

// The lists of a publication that hold its text blocks and the pages they lie on, from its
// state record (the live copy for the current publication).
struct PubBlockLists {
    PageListIds pages;
    std::int16_t contents = -1;
};

lc::ErrCode ReadPubBlockLists(HSTORE store, PubBlockLists* out)
{
    const DocumentState& g = CurrentPub();
    if (store != 0 && store == g.store) {
        *out = PubBlockLists{{g.settings.pageListId, g.settings.masterListId,
                              g.settings.pasteboardListId},
                             g.settings.frameContentListId};
        return lc::kNoErr;
    }
    HSTORELIST root = 0;
    if (lc::ErrCode err = FSOpenList(store, FSRootListId(store), 0, &root); err != lc::kNoErr)
        return err;
    ListCloser closer(root);
    if (FSGetListElementSize(root) < sizeof(DEFAULTSREC))
        return lc::Fail(kErrStoreDamaged);
    const Byte* state = FSLockElement(root, 0, 0);
    if (!state) {
        const lc::ErrCode err = FSIterStatus(root);
        return err != lc::kNoErr ? err : lc::Fail(kErrStoreDamaged);
    }
    const auto word = [state](std::size_t at) {
        return static_cast<std::int16_t>(lc::LoadLE16(state + at));
    };
    *out = PubBlockLists{{word(offsetof(DEFAULTSREC, pageListId)),
                          word(offsetof(DEFAULTSREC, masterListId)),
                          word(offsetof(DEFAULTSREC, pasteboardListId))},
                         word(offsetof(DEFAULTSREC, frameContentListId))};
    lc::IgnoreCode(FSReleaseElement(root), "read");
    return lc::kNoErr;
}

// Whether the block of `entry` lies where the current page's open lists hold it: on that
// page, the other page of its spread, or the pasteboard.
bool OnOpenPage(const BlockEntry& entry)
{
    const DocumentState& g = CurrentPub();
    if (entry.pageId == kPasteboardPageId)
        return true;
    const bool onMasterView = IsOnMasterPage(g.settings);
    if (((entry.flags & kBlockEntryOnMaster) != 0) != onMasterView)
        return false;
    std::int32_t left = g.page.id;
    std::int32_t right = g.page.id;
    GetSpreadPageIdsOrCurrent(g.page.id, onMasterView, &left, &right);
    return entry.pageId == g.page.id || entry.pageId == left || entry.pageId == right;
}

// The frame content that a text block in a page's list stands for, when it is a frame's text
// (frame flag bit 1, a counterpart whose link names the frame-content list): its index in
// `contents` (-1 none) and a copy.
lc::ErrCode FindFrameText(HSTORELIST contents, const SEGMENT& block, std::int32_t* index,
                          SEGMENT* content)
{
    *index = -1;
    if ((block.frameFlags & kFrameIsContent) == 0 || block.text.counterpartListId == -1 ||
        block.text.counterpartListId != FSGetListId(contents))
        return lc::kNoErr;
    const std::int32_t at = FSIndexOfId(contents, block.text.counterpartKey);
    if (at < 0)
        return lc::kNoErr;
    if (lc::ErrCode err = FSReadBytes(contents, at, 1, content); err != lc::kNoErr)
        return err;
    if (GetSegKind(*content) == kSegKindText)
        *index = at;
    return lc::kNoErr;
}

// Sets the inline-object list id of the text block at `index` to -1, marking it written.
lc::ErrCode ForgetInlineList(HSTORELIST list, std::int32_t index)
{
    auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(list, index, 0));
    if (!seg) {
        const lc::ErrCode err = FSIterStatus(list);
        return err != lc::kNoErr ? err : lc::Fail(kErrStoreDamaged);
    }
    lc::ErrCode err = lc::kNoErr;
    if (seg->text.inlineListId != -1) {
        seg->text.inlineListId = -1;
        err = MarkListDirty(list);
    }
    lc::IgnoreCode(FSReleaseElement(list), "written");
    return err;
}

// Removes the frame's content record of a frame's text (the frame `frameKey` in `page`) and
// redraws the frame; nothing when the frame is not there.
lc::ErrCode DropFrameText(const PUBCONTEXT& base, HSTORELIST page, HSTORELIST contents,
                          std::int32_t frameKey, const ToolsServices& tools)
{
    const std::int32_t at = frameKey == -1 ? -1 : FSIndexOfId(page, frameKey);
    if (at < 0)
        return lc::kNoErr;
    auto* frame = reinterpret_cast<SEGMENT*>(FSLockElement(page, at, 0));
    if (!frame) {
        const lc::ErrCode err = FSIterStatus(page);
        return err != lc::kNoErr ? err : lc::Fail(kErrStoreDamaged);
    }
    PUBCONTEXT ctx = base;
    ctx.pageObjects = page;
    ctx.frameContents = contents;
    lc::ErrCode err = DeleteFrameContentRec(&ctx, frame, false);
    if (err == lc::kNoErr)
        err = MarkListDirty(page);
    const SEGMENT shown = *frame;
    lc::IgnoreCode(FSReleaseElement(page), "written");
    if (err == lc::kNoErr)
        tools.invalSegment(&shown);
    return err;
}

// Brings the text block of one block entry up to date (UpdateStoryTextBlocks).
lc::ErrCode UpdateEntryBlock(const StoryStorage* storage, const PubBlockLists& lists,
                             HSTORELIST contents, const BlockEntry& entry, std::int16_t mode,
                             const ToolsServices& tools)
{
    const HSTORE store = storage->context.store;
    const bool onMaster = (entry.flags & kBlockEntryOnMaster) != 0;
    for (const int beside : {0, -1, 1}) {
        HSTORELIST page = 0;
        if (lc::ErrCode err = OpenPageObjectList(store, lists.pages, entry.pageId, onMaster,
                                                 beside, &page);
            err != lc::kNoErr) {
            if (err == kErrStoreNoList)
                continue;
            return err;
        }
        ListCloser closer(page);
        std::int32_t index = -1;
        SEGMENT block;
        if (lc::ErrCode err = FindStoryTextBlock(storage->storyId, entry.id, page, &index, &block);
            err != lc::kNoErr) {
            if (err == kErrStoreNoId)
                continue;
            return err;
        }
        std::int32_t contentIndex = -1;
        SEGMENT content;
        if (contents)
            if (lc::ErrCode err = FindFrameText(contents, block, &contentIndex, &content);
                err != lc::kNoErr)
                return err;
        if (mode == kBlocksForgetInlineList) {
            if (lc::ErrCode err = ForgetInlineList(page, index); err != lc::kNoErr)
                return err;
            return contentIndex >= 0 ? ForgetInlineList(contents, contentIndex) : lc::kNoErr;
        }
        if (contentIndex >= 0)
            if (lc::ErrCode err = DropFrameText(storage->context, page, contents,
                                                content.frameKey, tools);
                err != lc::kNoErr)
                return err;
        // Found again by its key: nothing above moves the page's records, but nothing relies
        // on it either.
        index = FSIndexOfId(page, block.key);
        return index >= 0 ? FSChangeElements(page, 1, index, 1, 0, 0) : lc::kNoErr;
    }
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode UpdateStoryTextBlocks(StoryStorage* storage, std::int16_t mode)
{
    if (!storage || (mode != kBlocksForgetInlineList && mode != kBlocksDelete))
        return lc::Fail(lc::kErrRefused);
    const HSTORELIST blockList = storage->lists[kSlotBlocks];
    if (storage->plain || !blockList || FSGetListElementCount(blockList) == 0)
        return lc::kNoErr;
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    std::vector<BlockEntry> entries(FSGetListElementCount(blockList));
    if (lc::ErrCode err = FSReadBytes(blockList, 0, static_cast<std::uint32_t>(entries.size()),
                                      entries.data());
        err != lc::kNoErr)
        return err;
    const HSTORE store = storage->context.store;
    PubBlockLists lists;
    if (lc::ErrCode err = ReadPubBlockLists(store, &lists); err != lc::kNoErr)
        return err;

    // The current page's lists keep the blocks of its spread and of the pasteboard while the
    // page is open: it is left first, and entered again at the end.
    const DocumentState& g = CurrentPub();
    const bool release = store == g.store && g.pageObjects != 0 &&
                         std::any_of(entries.begin(), entries.end(), &OnOpenPage);
    const std::int16_t pageNumber = g.settings.currentPage;
    const std::int16_t onMaster = IsOnMasterPage(g.settings) ? 1 : 0;
    if (release) {
        std::int16_t toolState = tools->toolState();
        if (lc::ErrCode err = SavePageRecord(&toolState); err != lc::kNoErr)
            return err;
    }
    lc::ErrCode err = lc::kNoErr;
    HSTORELIST contents = 0;
    if (lists.contents != -1)
        err = OpenObjectList(store, lists.contents, 1, &contents);
    for (std::size_t i = 0; i < entries.size() && err == lc::kNoErr; ++i)
        err = UpdateEntryBlock(storage, lists, contents, entries[i], mode, *tools);
    if (contents)
        lc::IgnoreCode(FSCloseList(contents), "changes were marked");
    if (release)
        if (lc::ErrCode reopened = OpenPageLists(pageNumber, 0, 0, onMaster, 1);
            err == lc::kNoErr)
            err = reopened;
    return err;
}
