// Groups: the runs of header, members and end record in an object list, and everything that
// makes, takes apart, selects and repairs them.
//
// Invariants this file keeps (every operation ends with them true of the list it changed):
//   1. A live header (kind 14, word 40 = 2, not deleted) opens a run; the run ends at the first
//      end record (kind 14, word 40 = 1) that carries the header's key (or its group key)
//      before the next live header. A header with no such end record owns only the records
//      right after it that carry its key. Records outside every run belong to no group,
//      whatever their bits say.
//   2. No live header ever lies inside another run: grouping dissolves the groups it takes in
//      (FinishGroup marks every group record between the new header and end record deleted),
//      and the new header is never inserted inside a run (InsertIndexOutsideRuns).
//   3. Records move only through FSMoveByPredicate, which keeps their order; the new header is
//      not selected while the selection moves in after it, so it never moves among its own
//      members.
//   4. Group records that go away stay, marked deleted, until the undo record becomes final
//      (GroupFinaliser): undo and redo find them again by key.
//
// Every pass reads the page once into a PageScan (one RecordView per element and the runs of
// invariant 1) and then visits the records it changes through one SEGITER, by index. Structure
// changes (insertion, moves, filtering) end the walk first; the scan is rebuilt, or only the
// indices inside one run are used, after them. Records are handed to the folders above as
// copies: a service may lock the page's list and the pointer a walk gave would go stale.
#include "store/Groups.h"

#include "store/DefaultsRecord.h"
#include "store/Layers.h"
#include "store/LayoutEvent.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/SaveClose.h"
#include "store/PointLists.h"
#include "store/Predicates.h"
#include "store/PubContext.h"
#include "store/Scopes.h"
#include "store/SegXformStore.h"
#include "store/Segment.h"
#include "store/services/ComposeServices.h"
#include "store/services/EditServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/PluginServices.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/store/Store.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr std::uint16_t kSelectionBits = kSegSelected | kSegHandlesShown;
// First flag word bits 8-11: the two stored marks, selected, handles shown.
constexpr std::uint16_t kFlagBits8To11 = 0x0F00;
constexpr std::uint16_t kSelectedMember = kSeg2GroupMember | kSeg2GroupSelected;
constexpr std::uint8_t kNoWrap = 1;
// What a record copy moves before the key: a copy keeps the target element's identity.
constexpr std::size_t kBodyBeforeKey = offsetof(SEGMENT, key);

// ---- Reading the page -------------------------------------------------------------------

// What decides the layout of one element.
struct RecordView {
    std::int32_t key;
    std::int32_t groupKey;
    std::int32_t layerKey;
    std::uint16_t flags;
    std::uint16_t flags2;
    std::uint16_t frameFlags;
    std::uint16_t word40;   // group records only, else 0
};

RecordView ViewOf(const SEGMENT& seg)
{
    const bool group = GetSegKind(seg) == kSegKindGroup;
    return RecordView{seg.key,   seg.groupKey, seg.layerKey,
                      seg.flags, seg.flags2,   seg.frameFlags,
                      group ? std::uint16_t{seg.group.hiddenFromKeySearch} : std::uint16_t{0}};
}

std::uint8_t KindOf(const RecordView& v)
{
    return static_cast<std::uint8_t>(v.flags & kSegKindMask);
}
bool IsGroupView(const RecordView& v)
{
    return KindOf(v) == kSegKindGroup;
}
bool IsDeletedView(const RecordView& v)
{
    return (v.flags & kSegDeleted) != 0;
}
bool IsHeaderView(const RecordView& v)
{
    return IsGroupView(v) && v.word40 == kGroupHeaderWord;
}
bool IsLiveHeaderView(const RecordView& v)
{
    return IsHeaderView(v) && !IsDeletedView(v);
}
bool IsEndView(const RecordView& v)
{
    return IsGroupView(v) && v.word40 == kGroupEndWord;
}
bool IsProxyView(const RecordView& v)
{
    return (v.frameFlags & kFrameIsContent) != 0;
}
// A member the bounds and the page-side tests count: neither deleted nor a group record.
bool IsLiveMemberView(const RecordView& v)
{
    return !IsGroupView(v) && !IsDeletedView(v);
}
// The record carries the key of the group `header` opens. A header copied with a fresh key
// keeps its old key as group key, and so do its members until RecalcGroupBounds re-keys them.
bool CarriesKeyOf(const RecordView& v, const RecordView& header)
{
    return v.groupKey != -1 && (v.groupKey == header.key || v.groupKey == header.groupKey);
}

// One group as the list holds it (invariant 1).
struct GroupRun {
    std::int32_t header;
    std::int32_t end;    // -1: the header has no end record
    std::int32_t last;   // the end record, or the last record the header owns without one
    std::int32_t key;
};

struct PageScan {
    std::vector<RecordView> records;
    std::vector<GroupRun> runs;
    std::vector<std::int32_t> runOf;   // per element: the run that holds it, -1 none
};

bool InsideRun(const GroupRun& run, std::int32_t index)
{
    return index > run.header && index <= run.last && index != run.end;
}

// The run the live header at `header` opens.
GroupRun RunFrom(const std::vector<RecordView>& records, std::int32_t header)
{
    const RecordView& h = records[static_cast<std::size_t>(header)];
    GroupRun run{header, -1, header, h.key};
    bool keyedSoFar = true;
    const auto count = static_cast<std::int32_t>(records.size());
    for (std::int32_t i = header + 1; i < count; ++i) {
        const RecordView& v = records[static_cast<std::size_t>(i)];
        if (IsLiveHeaderView(v))
            break;
        if (IsEndView(v) && CarriesKeyOf(v, h)) {
            run.end = i;
            run.last = i;
            return run;
        }
        keyedSoFar = keyedSoFar && CarriesKeyOf(v, h);
        if (keyedSoFar)
            run.last = i;
    }
    return run;
}

void BuildRuns(PageScan* scan)
{
    const auto count = static_cast<std::int32_t>(scan->records.size());
    scan->runOf.assign(scan->records.size(), -1);
    std::int32_t i = 0;
    while (i < count) {
        if (!IsLiveHeaderView(scan->records[static_cast<std::size_t>(i)])) {
            ++i;
            continue;
        }
        const GroupRun run = RunFrom(scan->records, i);
        for (std::int32_t k = run.header; k <= run.last; ++k)
            scan->runOf[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(scan->runs.size());
        scan->runs.push_back(run);
        i = run.last + 1;
    }
}

// A context's object list must hold SEGMENT records before any walk reads one.
lc::ErrCode CheckObjectList(const PUBCONTEXT& ctx)
{
    HSTORELIST list = ctx.pageObjects;
    bool opened = false;
    if (list == 0) {
        if (lc::ErrCode err = FSOpenList(ctx.store, ctx.pageListId, 0, &list); err != lc::kNoErr)
            return err;
        opened = true;
    }
    const bool known = FSGetListFields(list) != nullptr;
    const bool segments = FSGetListElementSize(list) == sizeof(SEGMENT);
    if (opened)
        lc::IgnoreCode(FSCloseList(list), "a read-only handle of the size check");
    if (segments)
        return lc::kNoErr;
    return lc::Fail(known ? kErrStoreWrongType : lc::kErrBadHandle);
}

lc::ErrCode ScanPage(PUBCONTEXT* ctx, SEGITER* it, PageScan* scan)
{
    EndSegIter(it);
    scan->records.clear();
    scan->runs.clear();
    try {
        for (SEGMENT* seg = FirstSegment(it, ctx, kGroupWalkObjects, 0, 1); seg;
             seg = NextSegment(it, 1))
            scan->records.push_back(ViewOf(*seg));
        if (it->error != lc::kNoErr)
            return it->error;
        BuildRuns(scan);
    } catch (const std::bad_alloc&) {
        EndSegIter(it);
        return lc::Fail(lc::kErrNoMemory);
    }
    return lc::kNoErr;
}

// The element at `index` of the walked object list, locked; the walk begins when it has
// ended. Null at a store error (in it->error) or past the list.
SEGMENT* WalkAt(SEGITER* it, PUBCONTEXT* ctx, std::int32_t index)
{
    if (it->error != lc::kNoErr)
        return nullptr;
    if (it->firstList == 0 && !FirstSegment(it, ctx, kGroupWalkObjects, 0, 1))
        return nullptr;
    StepSegIter(it, index - it->index);
    return NextSegment(it, 0);
}

lc::ErrCode WalkFailure(const SEGITER* it)
{
    return it->error != lc::kNoErr ? it->error : lc::Fail(kErrStoreNoElement);
}

// The index of the record with `key` in the walked list; -1 when none.
std::int32_t IndexOfKey(SEGITER* it, PUBCONTEXT* ctx, std::int32_t key)
{
    if (key == -1 || (it->firstList == 0 && !WalkAt(it, ctx, 0)))
        return -1;
    return FSIndexOfId(it->firstList, key);
}

// ---- Small record changes ---------------------------------------------------------------

void Unite(ShortRect* sum, bool* any, ShortRect r)
{
    if (!*any) {
        *sum = r;
        *any = true;
        return;
    }
    sum->left = r.left < sum->left ? r.left : sum->left;
    sum->top = r.top < sum->top ? r.top : sum->top;
    sum->right = r.right > sum->right ? r.right : sum->right;
    sum->bottom = r.bottom > sum->bottom ? r.bottom : sum->bottom;
}

void SetBits(std::uint16_t* word, std::uint16_t bits, bool on)
{
    *word = static_cast<std::uint16_t>(on ? (*word | bits) : (*word & ~bits));
}

void MarkDeleted(SEGMENT* seg)
{
    seg->flags = static_cast<std::uint16_t>((seg->flags | kSegDeleted) & ~kFlagBits8To11);
}

// Changes the content of the frame `frame` (a copy) in `contents`; nothing for a record that
// is no frame or has no content there.
template <typename Change>
lc::ErrCode ChangeFrameContent(const SEGMENT& frame, HSTORELIST contents, Change change)
{
    if ((frame.frameFlags & kFrameIsFrame) == 0 || frame.contentKey == -1 || contents == 0)
        return lc::kNoErr;
    SEGMENT* content = LockFrameContent(&frame, contents);
    if (!content)
        return lc::kNoErr;
    change(content);
    const lc::ErrCode err = MarkListDirty(contents);
    lc::IgnoreCode(UnlockListRecord(contents), "the lock taken just above");
    return err;
}

// The same group key and member bits on a frame's content as on its frame.
lc::ErrCode CopyGroupBitsToContent(const SEGMENT& frame, HSTORELIST contents,
                                   std::uint16_t alsoClearFrameFlags)
{
    constexpr std::uint16_t kGroupBits =
        kSeg2GroupMember | kSeg2GroupSelected | kSeg2OnPasteboard | kSeg2LeftPage;
    return ChangeFrameContent(frame, contents, [&](SEGMENT* content) {
        content->groupKey = frame.groupKey;
        content->flags2 = static_cast<std::uint16_t>((content->flags2 & ~kGroupBits) |
                                                     (frame.flags2 & kGroupBits));
        content->frameFlags =
            static_cast<std::uint16_t>(content->frameFlags & ~alsoClearFrameFlags);
    });
}

// ---- Plug-in events -------------------------------------------------------------------------

void SendGroupsChanged()
{
    static_cast<void>(LCSetupAndDispatchEvent(kEventGroupsChanged, nullptr));
}

void SendGroupStored(std::int16_t listId, std::int32_t index, std::int32_t key)
{
    ObjectStoredEvent block{listId, index, kGroupStoredCode, key};
    static_cast<void>(LCSetupAndDispatchEvent(kEventObjectStored, &block));
}

void SendGroupSelection(std::int16_t code, const SEGPOS& pos, std::int32_t key)
{
    GroupSelectionEvent block{code, pos, key};
    static_cast<void>(LCSetupAndDispatchEvent(kEventGroupSelection, &block));
}

// ---- The one-level undo -------------------------------------------------------------------

struct SavedGroup {
    std::int32_t headerKey;
    std::int32_t endKey;
    bool onPasteboard;
    bool onLeftPage;
};

// What the undo hooks need; one record, as the tools keep one undo record.
struct GroupUndo {
    std::int16_t kind = 0;     // kUndoKindGroup, kUndoKindUngroup; 0 none
    bool undone = false;
    std::int32_t headerIndex = -1;       // grouping: where the new header stood
    std::vector<SavedGroup> groups;      // grouping: the new group; ungrouping: those taken apart
    std::vector<SavedGroup> absorbed;    // grouping: the groups dissolved into the new one
};

GroupUndo& UndoRecord()
{
    static GroupUndo record;
    return record;
}

void UndoGroupHook();
void UndoUngroupHook();
void GroupFinaliser();

// ---- Bounds ----------------------------------------------------------------------------

struct RecalcResult {
    bool changed = false;
    bool emptied = false;
    ShortRect before{};
    ShortRect after{};
};

// Gives the members the header's key where they carry another (a copied group).
lc::ErrCode RekeyMembers(PUBCONTEXT* ctx, SEGITER* it, const GroupRun& run, std::int32_t key)
{
    for (std::int32_t i = run.header; i < run.end; ++i) {
        SEGMENT* seg = WalkAt(it, ctx, i);
        if (!seg)
            return WalkFailure(it);
        if (GetSegKind(*seg) == kSegKindGroup && i != run.header)
            continue;
        if (seg->groupKey == key)
            continue;
        seg->groupKey = key;
        DirtyCurSegment(it);
        const SEGMENT copy = *seg;
        if (lc::ErrCode err = CopyGroupBitsToContent(copy, ctx->frameContents, 0);
            err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

lc::ErrCode RecalcRun(PUBCONTEXT* ctx, SEGITER* it, const GroupRun& run, RecalcResult* result)
{
    SEGMENT* seg = WalkAt(it, ctx, run.header);
    if (!seg)
        return WalkFailure(it);
    const std::int32_t key = seg->key;
    const bool rekey = seg->groupKey != key;
    ShortRect sum{};
    bool any = false;
    for (std::int32_t i = run.header + 1; i < run.end; ++i) {
        seg = WalkAt(it, ctx, i);
        if (!seg)
            return WalkFailure(it);
        if (IsLiveMemberView(ViewOf(*seg)))
            Unite(&sum, &any, seg->bounds);
    }
    if (rekey)
        if (lc::ErrCode err = RekeyMembers(ctx, it, run, key); err != lc::kNoErr)
            return err;
    seg = WalkAt(it, ctx, run.end);
    if (!seg)
        return WalkFailure(it);
    result->before = seg->bounds;
    if (!any) {
        // An end record already gone changes nothing more: the group was redrawn then.
        result->changed = (seg->flags & kSegDeleted) == 0;
        result->emptied = true;
        MarkDeleted(seg);
        seg->flags2 = static_cast<std::uint16_t>(
            (seg->flags2 & ~kSeg2GroupSelected) | kSeg2RememberedSelection);
        DirtyCurSegment(it);
        return lc::kNoErr;
    }
    const std::int32_t endKey = seg->key;
    seg->groupKey = key;
    seg->group.reserved32 = endKey;
    DirtyCurSegment(it);
    result->after = sum;
    if (!SameShortRect(result->before, sum)) {
        const SEGMENT copy = *seg;
        if (lc::ErrCode err = UpdateGroupWrap(&copy, sum, 0, it->firstList, run.end);
            err != lc::kNoErr)
            return err;
        result->changed = true;
    }
    seg = WalkAt(it, ctx, run.header);
    if (!seg)
        return WalkFailure(it);
    if (seg->group.reserved32 != endKey) {
        seg->group.reserved32 = endKey;
        DirtyCurSegment(it);
    }
    return lc::kNoErr;
}

// The area of the end record before and after, redrawn.
void RedrawRecalc(PUBCONTEXT* ctx, SEGITER* it, const ToolsServices& tools, const GroupRun& run,
                  const RecalcResult& r)
{
    SEGMENT* seg = WalkAt(it, ctx, run.end);
    if (!seg)
        return;
    SEGMENT copy = *seg;
    copy.bounds = r.before;
    tools.invalSegment(&copy);
    if (!r.emptied) {
        copy.bounds = r.after;
        tools.invalSegment(&copy);
    }
}

lc::ErrCode UpdateBoundsOfScan(PUBCONTEXT* ctx, SEGITER* it, const PageScan& scan,
                               const ToolsServices& tools, bool redraw, bool* changed)
{
    bool any = false;
    for (const GroupRun& run : scan.runs) {
        if (run.end == -1)
            continue;
        RecalcResult r;
        if (lc::ErrCode err = RecalcRun(ctx, it, run, &r); err != lc::kNoErr)
            return err;
        if (r.changed && redraw)
            RedrawRecalc(ctx, it, tools, run, r);
        any = any || r.changed;
    }
    if (any)
        tools.recomputePageTextWrap();
    if (changed)
        *changed = any;
    return lc::kNoErr;
}

lc::ErrCode UpdateBounds(PUBCONTEXT* ctx, SEGITER* it, const ToolsServices& tools, bool redraw,
                         bool* changed)
{
    PageScan scan;
    if (lc::ErrCode err = ScanPage(ctx, it, &scan); err != lc::kNoErr)
        return err;
    return UpdateBoundsOfScan(ctx, it, scan, tools, redraw, changed);
}

// The run a header and end record given by key make; false unless they make one.
bool LocateRun(PUBCONTEXT* ctx, SEGITER* it, std::int32_t headerKey, std::int32_t endKey,
               GroupRun* run)
{
    const std::int32_t h = IndexOfKey(it, ctx, headerKey);
    const std::int32_t e = IndexOfKey(it, ctx, endKey);
    if (h < 0 || e <= h)
        return false;
    const SEGMENT* seg = WalkAt(it, ctx, h);
    if (!seg)
        return false;
    const RecordView header = ViewOf(*seg);
    seg = WalkAt(it, ctx, e);
    if (!seg || !IsHeaderView(header) || !IsEndView(ViewOf(*seg)) ||
        !CarriesKeyOf(ViewOf(*seg), header))
        return false;
    *run = GroupRun{h, e, e, headerKey};
    return true;
}

// ---- Making a group -------------------------------------------------------------------------

// What the selection says about the group to be made.
struct GroupNotes {
    std::int32_t direct = 0;    // selected objects outside every group
    std::int32_t groups = 0;    // selected headers
    std::int32_t objects = 0;   // objects noted: direct ones and members of selected groups
    std::int32_t shared = 0;    // of them, with first-word bit 0x2000
    std::int32_t kept = 0;      // of them, with kSeg2NonPrinting
    bool anyBounds = false;
    ShortRect bounds{};
    bool allOnPasteboard = true;
    bool anyOnLeftPage = false;
    std::int32_t layer = kNoLayerKey;
    std::int32_t groupLayer = kNoLayerKey;   // of the last selected header
    std::vector<std::int32_t> orphans;       // selected members of no group: they leave it
    std::vector<SavedGroup> absorbed;
};

bool IsCandidate(const RecordView& v)
{
    if (IsDeletedView(v) || IsProxyView(v))
        return false;
    return (v.flags & kSegSelected) != 0 || (v.flags2 & kSelectedMember) == kSelectedMember;
}

void NoteObject(const SEGMENT& seg, GroupNotes* notes)
{
    ++notes->objects;
    if ((seg.flags & kSegCounterpart) != 0)
        ++notes->shared;
    if ((seg.flags2 & kSeg2NonPrinting) != 0)
        ++notes->kept;
    Unite(&notes->bounds, &notes->anyBounds, seg.bounds);
    notes->allOnPasteboard = notes->allOnPasteboard && IsSegOnPasteboard(&seg);
    notes->anyOnLeftPage = notes->anyOnLeftPage || IsSegBoundsOnLeftPage(&seg);
    notes->layer = seg.layerKey;
}

// Reads the selection; kAlertGroupNotAvailable for a member selected inside its group.
lc::ErrCode NoteSelection(PUBCONTEXT* ctx, SEGITER* it, const PageScan& scan, GroupNotes* notes)
{
    const auto count = static_cast<std::int32_t>(scan.records.size());
    for (std::int32_t i = 0; i < count; ++i) {
        const RecordView& v = scan.records[static_cast<std::size_t>(i)];
        if (!IsCandidate(v))
            continue;
        const std::int32_t runIndex = scan.runOf[static_cast<std::size_t>(i)];
        const GroupRun* run =
            runIndex >= 0 ? &scan.runs[static_cast<std::size_t>(runIndex)] : nullptr;
        if (IsGroupView(v)) {
            if (IsLiveHeaderView(v) && (v.flags & kSegSelected) != 0) {
                ++notes->groups;
                notes->groupLayer = v.layerKey;
                const std::int32_t endKey =
                    run && run->end != -1 ? scan.records[static_cast<std::size_t>(run->end)].key
                                          : -1;
                notes->absorbed.push_back(SavedGroup{v.key, endKey, false, false});
            }
            continue;
        }
        const bool selected = (v.flags & kSegSelected) != 0;
        if (selected && run && InsideRun(*run, i))
            return lc::Fail(kAlertGroupNotAvailable);
        if (selected) {
            ++notes->direct;
            if ((v.flags2 & kSeg2GroupMember) != 0)
                notes->orphans.push_back(v.key);
        }
        const SEGMENT* seg = WalkAt(it, ctx, i);
        if (!seg)
            return WalkFailure(it);
        const SEGMENT copy = *seg;
        NoteObject(copy, notes);
    }
    if (notes->layer == kNoLayerKey)
        notes->layer = notes->groupLayer;
    return lc::kNoErr;
}

// Where the header goes: LayerInsertIndex of the group's layer, moved before the header of a
// run it would fall inside (a list whose layers are out of order must not nest groups).
std::int32_t InsertIndexOutsideRuns(const PageScan& scan, std::int32_t at)
{
    for (const GroupRun& run : scan.runs)
        if (at > run.header && at <= run.last)
            return run.header;
    return at;
}

// A group record as it is made (the class comment of Groups.h).
SEGMENT NewGroupRecord(std::uint16_t word40, const GroupNotes& notes, bool shared)
{
    SEGMENT seg = NewSegment(kSegKindGroup);
    seg.flags |= kSegShown | kSegMarqueeSelectable;
    if (shared)
        seg.flags |= kSegCounterpart;
    seg.flags2 = kSeg2GroupMember;
    if (notes.allOnPasteboard)
        seg.flags2 |= kSeg2OnPasteboard;
    if (notes.anyOnLeftPage)
        seg.flags2 |= kSeg2LeftPage;
    if (notes.objects > 0 && notes.kept == notes.objects)
        seg.flags2 |= kSeg2NonPrinting;
    seg.bounds = notes.bounds;
    seg.wrapMode = kNoWrap;
    seg.wrapOption = kGroupWrapOption;
    seg.group.hiddenFromKeySearch = word40;
    seg.group.reserved32 = -1;
    seg.group.transformRef = kNoTransform;
    seg.layerKey = notes.layer;
    return seg;
}

// Inserts `record` before `index`; *key the key the store gave it. The header names itself as
// group; an end record names `headerKey` and itself.
lc::ErrCode InsertGroupRecord(HSTORELIST list, std::int32_t index, const SEGMENT& record,
                              std::int32_t headerKey, std::int32_t* key)
{
    std::uint8_t* element = nullptr;
    if (lc::ErrCode err = FSInsertElements(list, index, 1, 1, &element); err != lc::kNoErr)
        return err;
    auto* seg = reinterpret_cast<SEGMENT*>(element);
    std::memcpy(element, &record, kBodyBeforeKey);
    *key = seg->key;
    if (headerKey == -1) {
        seg->groupKey = *key;
    } else {
        seg->groupKey = headerKey;
        seg->group.reserved32 = *key;
        seg->flags2 |= kSeg2GroupSelected;
    }
    const lc::ErrCode err = MarkListDirty(list);
    lc::IgnoreCode(FSReleaseElement(list), "the new record's lock");
    return err;
}

void DeleteByKey(HSTORELIST list, std::int32_t key)
{
    const std::int32_t index = FSIndexOfId(list, key);
    if (index >= 0)
        lc::IgnoreCode(DeleteListElement(list, index), "taking back a failed grouping");
}

// Puts back the layers SetSegLayer changed, from the scan taken before.
void RestoreLayers(HSTORELIST list, const PageScan& scan)
{
    for (const RecordView& v : scan.records) {
        const std::int32_t index = FSIndexOfId(list, v.key);
        auto* seg =
            index >= 0 ? reinterpret_cast<SEGMENT*>(FSLockElement(list, index, 0)) : nullptr;
        if (seg && seg->layerKey != v.layerKey) {
            seg->layerKey = v.layerKey;
            lc::IgnoreCode(MarkListDirty(list), "the record is in memory either way");
        }
    }
    lc::IgnoreCode(FSReleaseElement(list), "the restore's lock");
}

// Selected members of no group are plain selected objects: they lose the member bit so that
// the move carries them in like any other.
lc::ErrCode ReleaseOrphans(HSTORELIST list, const std::vector<std::int32_t>& keys)
{
    for (const std::int32_t key : keys) {
        const std::int32_t index = FSIndexOfId(list, key);
        auto* seg =
            index >= 0 ? reinterpret_cast<SEGMENT*>(FSLockElement(list, index, 0)) : nullptr;
        if (!seg)
            continue;
        seg->flags2 = static_cast<std::uint16_t>(seg->flags2 & ~kSelectedMember);
        seg->groupKey = -1;
        if (lc::ErrCode err = MarkListDirty(list); err != lc::kNoErr)
            return err;
    }
    lc::IgnoreCode(FSReleaseElement(list), "the repair's lock");
    return lc::kNoErr;
}

// Inserts the header, moves the selection in after it and inserts the end record. On a
// failure the header is taken out again and the layers put back where the move did not run.
lc::ErrCode BuildGroupRecords(PUBCONTEXT* ctx, SEGITER* it, const PageScan& scan,
                              const GroupNotes& notes, bool shared, std::int32_t at,
                              std::int32_t* headerKey, std::int32_t* endKey)
{
    const HSTORELIST list = ctx->pageObjects;
    EndSegIter(it);
    const SEGMENT header = NewGroupRecord(kGroupHeaderWord, notes, shared);
    if (lc::ErrCode err = InsertGroupRecord(list, at, header, -1, headerKey); err != lc::kNoErr)
        return err;
    lc::ErrCode err = ReleaseOrphans(list, notes.orphans);
    if (err == lc::kNoErr)
        err = SetSegLayer(list, kNoLayerKey, notes.layer, 1, 1, 0);
    if (err == lc::kNoErr)
        err = FSMoveByPredicate(list, &AsStorePredicate<IsTopSegSelected>, list,
                                FSIndexOfId(list, *headerKey) + 1, nullptr);
    if (err != lc::kNoErr) {
        RestoreLayers(list, scan);
        DeleteByKey(list, *headerKey);
        return err;
    }
    // Every record the move took now stands right after the header, and no other does.
    std::int32_t e = FSIndexOfId(list, *headerKey) + 1;
    for (SEGMENT* seg = WalkAt(it, ctx, e); seg && IsTopSegSelected(seg) != 0;
         seg = WalkAt(it, ctx, ++e)) {
    }
    if (it->error != lc::kNoErr) {
        DeleteByKey(list, *headerKey);
        return it->error;
    }
    EndSegIter(it);
    const SEGMENT end = NewGroupRecord(kGroupEndWord, notes, shared);
    err = InsertGroupRecord(list, e, end, *headerKey, endKey);
    if (err != lc::kNoErr)
        DeleteByKey(list, *headerKey);
    return err;
}

// Whether the new group gets first-word bit 0x2000; false with *stop for Cancel.
lc::ErrCode ChooseSharedBit(const GroupNotes& notes, std::int16_t noAsk, const ShellServices& shell,
                            bool* shared, bool* stop)
{
    *stop = false;
    *shared = notes.shared > 0;
    if (notes.shared == 0 || notes.shared == notes.objects)
        return lc::kNoErr;
    if (noAsk)
        return lc::Fail(kAlertGroupMixedStates);
    std::int16_t answer = kGroupDialogKeep;
    shell.runDialog(kGroupMixedDialog, &answer);
    *stop = answer == kDialogCancel;
    *shared = answer == kGroupDialogKeep;
    return lc::kNoErr;
}

lc::ErrCode ReserveUndo(std::size_t groups)
{
    try {
        UndoRecord().groups.reserve(groups);
        UndoRecord().absorbed.reserve(groups);
    } catch (const std::bad_alloc&) {
        return lc::Fail(lc::kErrNoMemory);
    }
    return lc::kNoErr;
}

// One record between a new header and its end record joins the group.
lc::ErrCode JoinGroup(PUBCONTEXT* ctx, SEGITER* it, std::int32_t index, std::int32_t key,
                      bool onPasteboard, bool onLeftPage, const ToolsServices& tools,
                      const HyperlinkServices& links, bool* wrapMarked)
{
    SEGMENT* seg = WalkAt(it, ctx, index);
    if (!seg)
        return WalkFailure(it);
    SEGMENT copy = *seg;
    if (GetSegKind(copy) == kSegKindGroup) {
        // A group taken in is dissolved; its hyperlink went into the new group's data.
        if (copy.wrapMode != kNoWrap) {
            tools.markWrapAffectedBlocks(&copy);
            *wrapMarked = true;
        }
        if (links.hasHyperlink(&copy))
            links.deleteObjectHyperlink(&copy);
        if (!(seg = WalkAt(it, ctx, index)))
            return WalkFailure(it);
        MarkDeleted(seg);
        DirtyCurSegment(it);
        return lc::kNoErr;
    }
    if ((seg->flags & kSegDeleted) != 0)
        return lc::kNoErr;
    seg->flags = static_cast<std::uint16_t>(seg->flags & ~kSelectionBits);
    seg->groupKey = key;
    seg->flags2 |= kSelectedMember;
    SetBits(&seg->flags2, kSeg2OnPasteboard, onPasteboard);
    SetBits(&seg->flags2, kSeg2LeftPage, onLeftPage);
    DirtyCurSegment(it);
    copy = *seg;
    if (lc::ErrCode err = CopyGroupBitsToContent(copy, ctx->frameContents, kFrameHolderSelected);
        err != lc::kNoErr)
        return err;
    if (GetSegKind(copy) == kSegKindText)
        static_cast<void>(ReassignSegPage(&copy, nullptr));
    tools.invalSegment(&copy);
    return lc::kNoErr;
}

lc::ErrCode FinishRun(PUBCONTEXT* ctx, SEGITER* it, const GroupRun& run, SEGPOS* outPos,
                      bool onPasteboard, bool onLeftPage, const ToolsServices& tools,
                      const HyperlinkServices& links)
{
    SEGMENT* seg = WalkAt(it, ctx, run.header);
    if (!seg)
        return WalkFailure(it);
    const std::int32_t key = seg->key;
    seg->flags = static_cast<std::uint16_t>((seg->flags | kSelectionBits) & ~kSegDeleted);
    seg->flags2 =
        static_cast<std::uint16_t>((seg->flags2 | kSeg2GroupMember) & ~kSeg2GroupSelected);
    SetBits(&seg->flags2, kSeg2OnPasteboard, onPasteboard);
    SetBits(&seg->flags2, kSeg2LeftPage, onLeftPage);
    seg->groupKey = key;
    DirtyCurSegment(it);
    if (outPos)
        static_cast<void>(GetSegIterPos(it, outPos));
    const SEGMENT header = *seg;
    tools.invalSegment(&header);
    bool wrapMarked = false;
    for (std::int32_t i = run.header + 1; i < run.end; ++i)
        if (lc::ErrCode err =
                JoinGroup(ctx, it, i, key, onPasteboard, onLeftPage, tools, links, &wrapMarked);
            err != lc::kNoErr)
            return err;
    if (!(seg = WalkAt(it, ctx, run.end)))
        return WalkFailure(it);
    const std::int32_t ownKey = seg->key;
    seg->flags = static_cast<std::uint16_t>(seg->flags & ~kSegDeleted);
    seg->flags2 |= kSelectedMember;
    seg->groupKey = key;
    seg->group.reserved32 = ownKey;
    DirtyCurSegment(it);
    if (!(seg = WalkAt(it, ctx, run.header)))
        return WalkFailure(it);
    seg->group.reserved32 = ownKey;
    DirtyCurSegment(it);
    if (wrapMarked)
        tools.recomputePageTextWrap();
    return UpdateBounds(ctx, it, tools, false, nullptr);
}

// ---- Taking a group apart ------------------------------------------------------------------

// One former member: no group, selected unless kSeg2NonPrinting keeps it unselected.
lc::ErrCode LeaveGroup(PUBCONTEXT* ctx, SEGITER* it, std::int32_t index, bool selectKept,
                       const ToolsServices& tools, SavedGroup* saved, bool* anyLive)
{
    SEGMENT* seg = WalkAt(it, ctx, index);
    if (!seg)
        return WalkFailure(it);
    if (!IsLiveMemberView(ViewOf(*seg)))
        return lc::kNoErr;
    *anyLive = true;
    saved->onPasteboard = saved->onPasteboard && (seg->flags2 & kSeg2OnPasteboard) != 0;
    saved->onLeftPage = saved->onLeftPage || (seg->flags2 & kSeg2LeftPage) != 0;
    seg->flags2 = static_cast<std::uint16_t>(seg->flags2 & ~kSelectedMember);
    seg->groupKey = -1;
    const bool select = (seg->flags2 & kSeg2NonPrinting) == 0 || selectKept;
    SetBits(&seg->flags, kSelectionBits, select);
    DirtyCurSegment(it);
    const SEGMENT copy = *seg;
    if (lc::ErrCode err = ChangeFrameContent(copy, ctx->frameContents,
                                             [&](SEGMENT* content) {
                                                 content->flags2 = static_cast<std::uint16_t>(
                                                     content->flags2 & ~kSelectedMember);
                                                 content->groupKey = -1;
                                                 SetBits(&content->frameFlags,
                                                         kFrameHolderSelected, select);
                                             });
        err != lc::kNoErr)
        return err;
    if (GetSegKind(copy) == kSegKindText)
        static_cast<void>(ReassignSegPage(&copy, nullptr));
    tools.invalSegment(&copy);
    return lc::kNoErr;
}

// Takes the group of `run` apart: event kEventGroupSelection, the header and end record marked
// deleted, the members selected objects of no group. *saved what undoing it needs.
lc::ErrCode TakeApart(PUBCONTEXT* ctx, SEGITER* it, const GroupRun& run, bool selectKept,
                      const ToolsServices& tools, const HyperlinkServices& links,
                      SavedGroup* saved)
{
    SEGMENT* seg = WalkAt(it, ctx, run.header);
    if (!seg)
        return WalkFailure(it);
    SEGMENT header = *seg;
    SEGPOS pos{};
    static_cast<void>(GetSegIterPos(it, &pos));
    if (links.hasHyperlink(&header))
        links.deleteObjectHyperlink(&header);
    SendGroupSelection(kGroupEventUngrouped, pos, header.key);
    if (header.wrapMode != kNoWrap)
        tools.markWrapAffectedBlocks(&header);
    if (!(seg = WalkAt(it, ctx, run.header)))
        return WalkFailure(it);
    MarkDeleted(seg);
    seg->flags2 = static_cast<std::uint16_t>(seg->flags2 & ~kSeg2GroupSelected);
    DirtyCurSegment(it);
    tools.invalSegment(&header);
    *saved = SavedGroup{header.key, -1, true, false};
    bool anyLive = false;
    for (std::int32_t i = run.header + 1; i <= run.last; ++i) {
        if (i == run.end)
            continue;
        if (lc::ErrCode err = LeaveGroup(ctx, it, i, selectKept, tools, saved, &anyLive);
            err != lc::kNoErr)
            return err;
    }
    saved->onPasteboard = saved->onPasteboard && anyLive;
    if (run.end == -1)
        return lc::kNoErr;
    if (!(seg = WalkAt(it, ctx, run.end)))
        return WalkFailure(it);
    saved->endKey = seg->key;
    MarkDeleted(seg);
    seg->flags2 = static_cast<std::uint16_t>(seg->flags2 & ~kSelectedMember);
    DirtyCurSegment(it);
    return lc::kNoErr;
}

// ---- The undo hooks ---------------------------------------------------------------------------

// The groups dissolved into a new one come back: their records live again, their members
// theirs, the group selected as it was.
lc::ErrCode RestoreAbsorbed(PUBCONTEXT* ctx, SEGITER* it, const SavedGroup& saved)
{
    GroupRun run;
    if (!LocateRun(ctx, it, saved.headerKey, saved.endKey, &run))
        return lc::Fail(lc::kErrRefused);
    for (std::int32_t i = run.header; i <= run.end; ++i) {
        SEGMENT* seg = WalkAt(it, ctx, i);
        if (!seg)
            return WalkFailure(it);
        const bool group = GetSegKind(*seg) == kSegKindGroup;
        if (i == run.header || i == run.end) {
            seg->flags = static_cast<std::uint16_t>(seg->flags & ~kSegDeleted);
            seg->flags2 |= kSeg2GroupMember;
            SetBits(&seg->flags2, kSeg2GroupSelected, i == run.end);
            SetBits(&seg->flags, kSelectionBits, i == run.header);
            seg->groupKey = saved.headerKey;
        } else if (!group && (seg->flags & kSegDeleted) == 0) {
            seg->flags = static_cast<std::uint16_t>(seg->flags & ~kSelectionBits);
            seg->flags2 |= kSelectedMember;
            seg->groupKey = saved.headerKey;
        } else {
            continue;
        }
        DirtyCurSegment(it);
        const SEGMENT copy = *seg;
        if (lc::ErrCode err =
                CopyGroupBitsToContent(copy, ctx->frameContents, kFrameHolderSelected);
            err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

struct HookServices {
    const ToolsServices* tools = nullptr;
    const HyperlinkServices* links = nullptr;
};

bool GetHookServices(HookServices* s)
{
    return GetServices(&s->tools) == lc::kNoErr && GetServices(&s->links) == lc::kNoErr;
}

lc::ErrCode UndoGrouping(PUBCONTEXT* ctx, SEGITER* it, const HookServices& s, const GroupUndo& u)
{
    PageScan scan;
    if (lc::ErrCode err = ScanPage(ctx, it, &scan); err != lc::kNoErr)
        return err;
    const GroupRun* run = nullptr;
    for (const GroupRun& r : scan.runs)
        if (r.key == u.groups.front().headerKey)
            run = &r;
    if (!run)
        return lc::Fail(lc::kErrRefused);
    SavedGroup taken{};
    if (lc::ErrCode err = TakeApart(ctx, it, *run, true, *s.tools, *s.links, &taken);
        err != lc::kNoErr)
        return err;
    for (const SavedGroup& g : u.absorbed)
        if (g.endKey != -1)
            lc::IgnoreCode(RestoreAbsorbed(ctx, it, g),
                           "a group that cannot come back stays apart");
    s.tools->recomputePageTextWrap();
    const lc::ErrCode err = UpdateBounds(ctx, it, *s.tools, true, nullptr);
    SendGroupsChanged();
    return err;
}

// Makes a saved group again from its records; events as for a new group.
lc::ErrCode RemakeGroup(PUBCONTEXT* ctx, SEGITER* it, const SavedGroup& g)
{
    SEGPOS pos{};
    const lc::ErrCode err =
        FinishGroup(ctx, it, g.headerKey, g.endKey, &pos, g.onPasteboard, g.onLeftPage, 0, false);
    if (err == lc::kNoErr)
        SendGroupStored(pos.listId, pos.index, g.headerKey);
    return err;
}

lc::ErrCode RedoGrouping(PUBCONTEXT* ctx, SEGITER* it, GroupUndo* u)
{
    // The header is read at the place it was made, and found by key when it is not there.
    SavedGroup g = u->groups.front();
    std::int32_t at = u->headerIndex;
    const SEGMENT* seg = at >= 0 ? WalkAt(it, ctx, at) : nullptr;
    if (!seg || seg->key != g.headerKey) {
        EndSegIter(it);
        at = IndexOfKey(it, ctx, g.headerKey);
        seg = at >= 0 ? WalkAt(it, ctx, at) : nullptr;
    }
    if (!seg || !IsHeaderView(ViewOf(*seg)))
        return lc::Fail(lc::kErrRefused);
    g.endKey = seg->group.reserved32;
    g.onPasteboard = (seg->flags2 & kSeg2OnPasteboard) != 0;
    g.onLeftPage = (seg->flags2 & kSeg2LeftPage) != 0;
    SendGroupsChanged();
    return RemakeGroup(ctx, it, g);
}

void UndoGroupHook()
{
    GroupUndo& u = UndoRecord();
    HookServices s;
    if (u.kind != kUndoKindGroup || u.groups.empty() || !GetHookServices(&s)) {
        lc::IgnoreCode(lc::Fail(lc::kErrRefused), "an undo hook has no caller to answer");
        return;
    }
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder scope(&it);
    if (CheckObjectList(ctx) != lc::kNoErr)
        return;
    const lc::ErrCode err = u.undone ? RedoGrouping(&ctx, &it, &u) : UndoGrouping(&ctx, &it, s, u);
    if (err != lc::kNoErr)
        return;
    u.undone = !u.undone;
    const auto text = static_cast<std::int16_t>(kUndoStringGroup + (u.undone ? 1 : 0));
    s.tools->setUndo(kUndoKindGroup, text, &UndoGroupHook, &GroupFinaliser);
}

void UndoUngroupHook()
{
    GroupUndo& u = UndoRecord();
    HookServices s;
    if (u.kind != kUndoKindUngroup || !GetHookServices(&s)) {
        lc::IgnoreCode(lc::Fail(lc::kErrRefused), "an undo hook has no caller to answer");
        return;
    }
    if (u.undone) {
        // Redone by ungrouping again: it records the undo afresh.
        lc::IgnoreCode(UngroupSelection(), "an undo hook has no caller to answer");
        return;
    }
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder scope(&it);
    if (CheckObjectList(ctx) != lc::kNoErr)
        return;
    SendGroupsChanged();
    for (const SavedGroup& g : u.groups)
        lc::IgnoreCode(RemakeGroup(&ctx, &it, g), "the other groups are still made again");
    u.undone = true;
    s.tools->setUndo(kUndoKindUngroup, kUndoStringUngroup + 1, &UndoUngroupHook, &GroupFinaliser);
}

// Frees what every deleted record owns (a deleted header announced first), imposes the shared
// bit of each selected header on its selected members, and removes the deleted records.
lc::ErrCode FreeDeletedRecords(PUBCONTEXT* ctx, SEGITER* it, const PageScan& scan)
{
    lc::ErrCode first = lc::kNoErr;
    for (const RecordView& v : scan.records) {
        // A proxy owns nothing: what it stands for is its frame content's.
        if (!IsDeletedView(v) || IsProxyView(v))
            continue;
        // Freeing may take other records out of the list: each one is found by key.
        std::int32_t at = IndexOfKey(it, ctx, v.key);
        SEGMENT* seg = at >= 0 ? WalkAt(it, ctx, at) : nullptr;
        if (!seg || !IsDeletedView(ViewOf(*seg)))
            continue;
        SEGMENT copy = *seg;
        if (IsHeaderView(v)) {
            SEGPOS pos{};
            static_cast<void>(GetSegIterPos(it, &pos));
            SendGroupSelection(kGroupEventFreed, pos, v.key);
        }
        const lc::ErrCode err = FreeSegmentContents(ctx, &copy, true, true);
        if (first == lc::kNoErr)
            first = err;
        // What the freeing changed in the record (list ids gone) is written back.
        at = IndexOfKey(it, ctx, v.key);
        if (at < 0 || !(seg = WalkAt(it, ctx, at)))
            continue;
        std::memcpy(seg, &copy, kBodyBeforeKey);
        DirtyCurSegment(it);
    }
    return first;
}

lc::ErrCode ImposeSharedBit(PUBCONTEXT* ctx, SEGITER* it, const PageScan& scan)
{
    for (const GroupRun& run : scan.runs) {
        const RecordView& header = scan.records[static_cast<std::size_t>(run.header)];
        if ((header.flags & kSegSelected) == 0)
            continue;
        const bool shared = (header.flags & kSegCounterpart) != 0;
        for (std::int32_t i = run.header + 1; i <= run.last; ++i) {
            const RecordView& v = scan.records[static_cast<std::size_t>(i)];
            if (IsGroupView(v) || (v.flags2 & kSelectedMember) != kSelectedMember ||
                ((v.flags & kSegCounterpart) != 0) == shared)
                continue;
            SEGMENT* seg = WalkAt(it, ctx, i);
            if (!seg)
                return WalkFailure(it);
            SetBits(&seg->flags, kSegCounterpart, shared);
            DirtyCurSegment(it);
            const SEGMENT copy = *seg;
            if (lc::ErrCode err = ChangeFrameContent(copy, ctx->frameContents,
                                                     [&](SEGMENT* content) {
                                                         SetBits(&content->flags, kSegCounterpart,
                                                                 shared);
                                                     });
                err != lc::kNoErr)
                return err;
        }
    }
    return lc::kNoErr;
}

// The press or key whose commit runs the finaliser acts next on the object its event names
// by place: every record deleted before that place (the scan before anything is freed), all
// of which leave the list, moves it up by one. Events of the kinds that name an object of the
// page (2-4, 7-9).
void LowerCommittedEventIndex(const PUBCONTEXT& ctx, const PageScan& scan)
{
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) != lc::kNoErr)
        return;
    auto* event = static_cast<LayoutEvent*>(tools->commitContext());
    if (!event || event->pos.listId != ctx.pageListId || event->pos.index <= 0)
        return;
    const std::uint16_t kind = event->kind;
    if (!((kind >= kHitBody && kind <= kHitSelectedBody) ||
          (kind >= kHitWrapEdge && kind <= kHitInline)))
        return;
    const auto before = std::min<std::size_t>(static_cast<std::size_t>(event->pos.index),
                                              scan.records.size());
    std::int32_t freed = 0;
    for (std::size_t i = 0; i < before; ++i)
        if (IsDeletedView(scan.records[i]))
            ++freed;
    event->pos.index -= freed;
}

void GroupFinaliser()
{
    UndoRecord() = GroupUndo{};
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0 || CheckObjectList(ctx) != lc::kNoErr)
        return;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    PageScan scan;
    lc::ErrCode err = ScanPage(&ctx, &it, &scan);
    if (err == lc::kNoErr) {
        LowerCommittedEventIndex(ctx, scan);
        err = FreeDeletedRecords(&ctx, &it, scan);
    }
    if (err == lc::kNoErr)
        err = ScanPage(&ctx, &it, &scan);
    if (err == lc::kNoErr)
        err = ImposeSharedBit(&ctx, &it, scan);
    EndSegIter(&it);
    const lc::ErrCode filtered =
        FSFilterList(ctx.pageObjects, nullptr, &AsStorePredicate<ExpIsSegDeleted>, nullptr);
    lc::IgnoreCode(err != lc::kNoErr ? err : filtered, "a finaliser has no caller to answer");
}

// ---- Passes over a scan -----------------------------------------------------------------

// Mode 1 for one group: its group records go, its live records leave it.
lc::ErrCode DissolveEmptyGroup(PUBCONTEXT* ctx, SEGITER* it, const GroupRun& run,
                               const ToolsServices& tools)
{
    const SegXformContext xforms = SegXformContextOf(*ctx);
    for (std::int32_t i = run.header; i <= run.last; ++i) {
        SEGMENT* seg = WalkAt(it, ctx, i);
        if (!seg)
            return WalkFailure(it);
        if ((seg->flags & kSegDeleted) != 0)
            continue;
        seg->groupKey = -1;
        seg->flags2 = static_cast<std::uint16_t>(seg->flags2 & ~(kSelectedMember | kSeg2LeftPage));
        DirtyCurSegment(it);
        if (GetSegKind(*seg) != kSegKindGroup)
            continue;
        const SEGMENT copy = *seg;
        if (copy.wrapMode != kNoWrap)
            tools.markWrapAffectedBlocks(&copy);
        std::int16_t wrapList = copy.wrapListId;
        if (lc::ErrCode err = DeleteListById(ctx->store, &wrapList); err != lc::kNoErr)
            return err;
        if (!(seg = WalkAt(it, ctx, i)))
            return WalkFailure(it);
        seg->wrapListId = -1;
        seg->wrapMode = kNoWrap;
        if (SegHasXform(*seg))
            if (lc::ErrCode err = RemoveSegXform(xforms, seg, 0); err != lc::kNoErr)
                return err;
        MarkDeleted(seg);
        DirtyCurSegment(it);
    }
    return lc::kNoErr;
}

// Group records that belong to no group (an end record whose header is gone) go as the
// records of an empty group do.
lc::ErrCode DissolveStrayGroupRecords(PUBCONTEXT* ctx, SEGITER* it, const PageScan& scan,
                                      const ToolsServices& tools, bool* changed)
{
    const auto count = static_cast<std::int32_t>(scan.records.size());
    for (std::int32_t i = 0; i < count; ++i) {
        const RecordView& v = scan.records[static_cast<std::size_t>(i)];
        if (!IsGroupView(v) || IsDeletedView(v) || scan.runOf[static_cast<std::size_t>(i)] != -1)
            continue;
        if (lc::ErrCode err = DissolveEmptyGroup(ctx, it, GroupRun{i, -1, i, v.key}, tools);
            err != lc::kNoErr)
            return err;
        *changed = true;
    }
    return lc::kNoErr;
}

bool HasLiveMember(const PageScan& scan, const GroupRun& run)
{
    for (std::int32_t i = run.header + 1; i <= run.last; ++i)
        if (IsLiveMemberView(scan.records[static_cast<std::size_t>(i)]))
            return true;
    return false;
}

// Writes `bits` on (or off) into every live record of the run and its frame contents; text
// blocks are reassigned to their page. *changed when a bit changed.
lc::ErrCode WriteRunBits(PUBCONTEXT* ctx, SEGITER* it, const GroupRun& run, HSTORELIST contents,
                         std::uint16_t bits, bool on, bool* changed)
{
    for (std::int32_t i = run.header; i <= run.last; ++i) {
        SEGMENT* seg = WalkAt(it, ctx, i);
        if (!seg)
            return WalkFailure(it);
        if ((seg->flags & kSegDeleted) != 0)
            continue;
        if (((seg->flags2 & bits) != 0) != on) {
            SetBits(&seg->flags2, bits, on);
            DirtyCurSegment(it);
            *changed = true;
        }
        const SEGMENT copy = *seg;
        if (lc::ErrCode err = ChangeFrameContent(
                copy, contents, [&](SEGMENT* content) { SetBits(&content->flags2, bits, on); });
            err != lc::kNoErr)
            return err;
        if (GetSegKind(copy) == kSegKindText)
            static_cast<void>(ReassignSegPage(&copy, nullptr));
    }
    return lc::kNoErr;
}

// Whether every live member (or any, with `any`) passes `test`.
template <typename Test>
lc::ErrCode TestMembers(PUBCONTEXT* ctx, SEGITER* it, const PageScan& scan, const GroupRun& run,
                        bool any, Test test, bool* answer)
{
    *answer = !any;
    for (std::int32_t i = run.header + 1; i <= run.last; ++i) {
        if (!IsLiveMemberView(scan.records[static_cast<std::size_t>(i)]))
            continue;
        const SEGMENT* seg = WalkAt(it, ctx, i);
        if (!seg)
            return WalkFailure(it);
        const SEGMENT copy = *seg;
        if (test(copy) == any) {
            *answer = any;
            break;
        }
    }
    return lc::kNoErr;
}

// GatherGroupMembers for one group: the selected members, marked, moved together.
lc::ErrCode GatherRun(PUBCONTEXT* ctx, SEGITER* it, const PageScan& scan, const GroupRun& run,
                      bool toTop)
{
    const RecordView& header = scan.records[static_cast<std::size_t>(run.header)];
    if ((header.flags & kSegSelected) != 0 ||
        (run.end != -1 &&
         (scan.records[static_cast<std::size_t>(run.end)].flags2 & kSeg2GroupSelected) != 0))
        return lc::kNoErr;
    const std::int32_t stop = run.end != -1 ? run.end : run.last + 1;
    std::vector<std::int32_t> chosen;
    try {
        for (std::int32_t i = run.header + 1; i < stop; ++i) {
            const RecordView& v = scan.records[static_cast<std::size_t>(i)];
            if (!IsGroupView(v) && (v.flags & kSegSelected) != 0 &&
                (v.flags2 & kSeg2GroupMember) != 0)
                chosen.push_back(i);
        }
    } catch (const std::bad_alloc&) {
        return lc::Fail(lc::kErrNoMemory);
    }
    const auto n = static_cast<std::int32_t>(chosen.size());
    const std::int32_t first = toTop ? stop - n : run.header + 1;
    if (n == 0 || (chosen.front() == first && chosen.back() == first + n - 1))
        return lc::kNoErr;
    for (const std::int32_t i : chosen) {
        SEGMENT* seg = WalkAt(it, ctx, i);
        if (!seg)
            return WalkFailure(it);
        seg->flags2 |= kSeg2GroupMark;
        DirtyCurSegment(it);
    }
    EndSegIter(it);
    const lc::ErrCode moved =
        FSMoveByPredicate(ctx->pageObjects, &AsStorePredicate<IsGroupSegmentMarked>,
                          ctx->pageObjects, toTop ? stop : run.header + 1, nullptr);
    // The moves stay inside the run, so its indices still hold its records.
    for (std::int32_t i = run.header + 1; i < stop; ++i) {
        SEGMENT* seg = WalkAt(it, ctx, i);
        if (!seg)
            return WalkFailure(it);
        if ((seg->flags2 & kSeg2GroupMark) != 0) {
            seg->flags2 = static_cast<std::uint16_t>(seg->flags2 & ~kSeg2GroupMark);
            DirtyCurSegment(it);
        }
    }
    return moved;
}

// Marks that a crash or a damaged file left would make the next move take strangers along.
lc::ErrCode ClearStrayMarks(PUBCONTEXT* ctx, SEGITER* it, const PageScan& scan)
{
    const auto count = static_cast<std::int32_t>(scan.records.size());
    for (std::int32_t i = 0; i < count; ++i) {
        if ((scan.records[static_cast<std::size_t>(i)].flags2 & kSeg2GroupMark) == 0)
            continue;
        SEGMENT* seg = WalkAt(it, ctx, i);
        if (!seg)
            return WalkFailure(it);
        seg->flags2 = static_cast<std::uint16_t>(seg->flags2 & ~kSeg2GroupMark);
        DirtyCurSegment(it);
    }
    return lc::kNoErr;
}

// Sets or clears kSeg2RememberedSelection over the page and its frame contents: `mark` says
// what each record gets.
template <typename Mark>
lc::ErrCode MarkRemembered(Mark mark)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (lc::ErrCode err = CheckObjectList(ctx); err != lc::kNoErr)
        return err;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder scope(&it);
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kGroupWalkWithContents, 0, 1); seg;
         seg = NextSegment(&it, 1)) {
        const bool content = (it.state & kIterContent) != 0;
        const bool on = !content && mark(*seg);
        if (((seg->flags2 & kSeg2RememberedSelection) != 0) != on) {
            SetBits(&seg->flags2, kSeg2RememberedSelection, on);
            DirtyCurSegment(&it);
        }
    }
    return it.error;
}

// The records the restore selected; their groups' members follow them.
lc::ErrCode SelectRestoredGroups(PUBCONTEXT* ctx, SEGITER* it,
                                 const std::vector<std::int32_t>& headers)
{
    PageScan scan;
    if (lc::ErrCode err = ScanPage(ctx, it, &scan); err != lc::kNoErr)
        return err;
    for (const GroupRun& run : scan.runs) {
        bool restored = false;
        for (const std::int32_t key : headers)
            restored = restored || key == run.key;
        if (!restored)
            continue;
        const RecordView& header = scan.records[static_cast<std::size_t>(run.header)];
        for (std::int32_t i = run.header + 1; i <= run.last; ++i) {
            const RecordView& v = scan.records[static_cast<std::size_t>(i)];
            if (IsDeletedView(v) || !CarriesKeyOf(v, header))
                continue;
            SEGMENT* seg = WalkAt(it, ctx, i);
            if (!seg)
                return WalkFailure(it);
            seg->flags2 |= kSelectedMember;
            DirtyCurSegment(it);
            const SEGMENT copy = *seg;
            if (lc::ErrCode err = CopyGroupBitsToContent(copy, ctx->frameContents, 0);
                err != lc::kNoErr)
                return err;
        }
    }
    return lc::kNoErr;
}

// Counts for the availability queries.
struct SelectionCounts {
    std::int32_t headers = 0;
    std::int32_t loose = 0;
    std::int32_t shared = 0;
    std::int32_t unshared = 0;
    bool memberInside = false;
};

SelectionCounts CountSelection(const PageScan& scan)
{
    SelectionCounts c;
    const auto count = static_cast<std::int32_t>(scan.records.size());
    for (std::int32_t i = 0; i < count; ++i) {
        const RecordView& v = scan.records[static_cast<std::size_t>(i)];
        if ((v.flags & kSegSelected) == 0 || IsDeletedView(v) || IsProxyView(v))
            continue;
        const std::int32_t runIndex = scan.runOf[static_cast<std::size_t>(i)];
        if (IsGroupView(v)) {
            if (!IsLiveHeaderView(v))
                continue;
            ++c.headers;
        } else if (runIndex >= 0 && InsideRun(scan.runs[static_cast<std::size_t>(runIndex)], i)) {
            c.memberInside = true;
            continue;
        } else {
            ++c.loose;
        }
        ++((v.flags & kSegCounterpart) != 0 ? c.shared : c.unshared);
    }
    return c;
}

}  // namespace

// ---- The commands ------------------------------------------------------------------------

lc::ErrCode GroupSelection(std::int16_t noAsk)
{
    const ToolsServices* tools = nullptr;
    const ShellServices* shell = nullptr;
    const HyperlinkServices* links = nullptr;
    const PluginServices* plugins = nullptr;
    if (lc::ErrCode err = GetServices(&tools, &shell, &links, &plugins); err != lc::kNoErr)
        return err;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = CheckObjectList(ctx); err != lc::kNoErr)
        return err;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder scope(&it);
    PageScan scan;
    GroupNotes notes;
    if (lc::ErrCode err = ScanPage(&ctx, &it, &scan); err != lc::kNoErr)
        return err;
    try {
        if (lc::ErrCode err = NoteSelection(&ctx, &it, scan, &notes); err != lc::kNoErr)
            return err;
    } catch (const std::bad_alloc&) {
        return lc::Fail(lc::kErrNoMemory);
    }
    if (notes.direct + notes.groups == 0)
        return lc::Fail(kAlertGroupNotAvailable);
    if (notes.direct == 0 && notes.groups == 1)
        return noAsk ? lc::Fail(kAlertGroupNotAvailable) : lc::kNoErr;
    bool shared = false;
    bool cancelled = false;
    if (lc::ErrCode err = ChooseSharedBit(notes, noAsk, *shell, &shared, &cancelled);
        err != lc::kNoErr || cancelled)
        return err;
    if (lc::ErrCode err = ReserveUndo(notes.absorbed.size() + 1); err != lc::kNoErr)
        return err;
    std::uint32_t linkData = 0;
    if (lc::ErrCode err = links->prepareGroupHyperlinks(&linkData); err != lc::kNoErr)
        return err;
    // FIXME: a selected irregular polygon shown in vertex-reshaping mode should leave that
    // mode and be redrawn first; the tools table has no entry for that mode yet.
    std::int32_t at = LayerInsertIndex(ctx.pageObjects, notes.layer);
    if (at == -1)
        return lc::Fail(lc::kErrRefused);
    if (at == -2)
        at = static_cast<std::int32_t>(scan.records.size());
    at = InsertIndexOutsideRuns(scan, at);
    std::int32_t headerKey = -1;
    std::int32_t endKey = -1;
    if (lc::ErrCode err =
            BuildGroupRecords(&ctx, &it, scan, notes, shared, at, &headerKey, &endKey);
        err != lc::kNoErr)
        return err;

    plugins->suspendScriptRecording();
    links->resetHyperlinkMarks();
    SEGPOS pos{};
    const lc::ErrCode finished =
        FinishGroup(&ctx, &it, headerKey, endKey, &pos, notes.allOnPasteboard,
                    notes.anyOnLeftPage, linkData, true);
    plugins->resumeScriptRecording();

    GroupUndo& undo = UndoRecord();
    undo.kind = kUndoKindGroup;
    undo.undone = false;
    undo.headerIndex = pos.index;
    undo.groups.assign(
        1, SavedGroup{headerKey, endKey, notes.allOnPasteboard, notes.anyOnLeftPage});
    undo.absorbed.swap(notes.absorbed);
    tools->setUndo(kUndoKindGroup, kUndoStringGroup, &UndoGroupHook, &GroupFinaliser);
    SendGroupsChanged();
    SendGroupStored(pos.listId, pos.index, headerKey);
    return finished;
}

lc::ErrCode UngroupSelection()
{
    const ToolsServices* tools = nullptr;
    const HyperlinkServices* links = nullptr;
    if (lc::ErrCode err = GetServices(&tools, &links); err != lc::kNoErr)
        return err;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (lc::ErrCode err = CheckObjectList(ctx); err != lc::kNoErr)
        return err;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder scope(&it);
    PageScan scan;
    if (lc::ErrCode err = ScanPage(&ctx, &it, &scan); err != lc::kNoErr)
        return err;
    std::vector<GroupRun> chosen;
    try {
        for (const GroupRun& run : scan.runs)
            if ((scan.records[static_cast<std::size_t>(run.header)].flags & kSegSelected) != 0)
                chosen.push_back(run);
    } catch (const std::bad_alloc&) {
        return lc::Fail(lc::kErrNoMemory);
    }
    if (chosen.empty())
        return lc::kNoErr;
    if (lc::ErrCode err = ReserveUndo(chosen.size()); err != lc::kNoErr)
        return err;
    // The hyperlinks are asked first: a refusal stops the command before anything changed.
    for (const GroupRun& run : chosen) {
        const SEGMENT* seg = WalkAt(&it, &ctx, run.header);
        if (!seg)
            return WalkFailure(&it);
        SEGMENT header = *seg;
        if (links->hasHyperlink(&header))
            if (lc::ErrCode err = links->updateObjectHyperlinks(&header); err != lc::kNoErr)
                return err;
    }
    const bool selectKept =
        (CurrentPub().settings.options916 & kViewNonPrintingShown) != 0;
    GroupUndo& undo = UndoRecord();
    undo = GroupUndo{};
    undo.groups.reserve(chosen.size());
    lc::ErrCode result = lc::kNoErr;
    for (const GroupRun& run : chosen) {
        SavedGroup saved{};
        result = TakeApart(&ctx, &it, run, selectKept, *tools, *links, &saved);
        if (saved.endKey != -1)
            undo.groups.push_back(saved);
        if (result != lc::kNoErr)
            break;
    }
    tools->recomputePageTextWrap();
    const lc::ErrCode bounds = UpdateBounds(&ctx, &it, *tools, true, nullptr);
    undo.kind = kUndoKindUngroup;
    tools->setUndo(kUndoKindUngroup, kUndoStringUngroup, &UndoUngroupHook, &GroupFinaliser);
    SendGroupsChanged();
    return result != lc::kNoErr ? result : bounds;
}

lc::ErrCode SelectGroup(PUBCONTEXT* ctx, SEGITER* it, std::int32_t groupKey)
{
    if (!ctx || !it)
        return lc::Fail(lc::kErrRefused);
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = CheckObjectList(*ctx); err != lc::kNoErr)
        return err;
    InitSegIter(it, ctx->store);
    SegWalkEnder scope(it);
    PageScan scan;
    if (lc::ErrCode err = ScanPage(ctx, it, &scan); err != lc::kNoErr)
        return err;
    const GroupRun* run = nullptr;
    for (const GroupRun& r : scan.runs)
        if (r.key == groupKey)
            run = &r;
    if (!run)
        return lc::Fail(lc::kErrRefused);
    ShortRect sum{};
    bool any = false;
    for (std::int32_t i = run->header; i <= run->last; ++i) {
        if (i == run->end)
            continue;
        SEGMENT* seg = WalkAt(it, ctx, i);
        if (!seg)
            return WalkFailure(it);
        if (i == run->header) {
            seg->flags |= kSelectionBits;
            DirtyCurSegment(it);
            continue;
        }
        if (!IsLiveMemberView(ViewOf(*seg)))
            continue;
        if ((seg->flags & kSegHandlesShown) != 0) {
            const SEGMENT shown = *seg;
            tools->drawSegHandles(&shown, 0);
            if (!(seg = WalkAt(it, ctx, i)))
                return WalkFailure(it);
        }
        seg->flags = static_cast<std::uint16_t>(seg->flags & ~kSelectionBits);
        seg->groupKey = groupKey;
        seg->flags2 |= kSelectedMember;
        Unite(&sum, &any, seg->bounds);
        DirtyCurSegment(it);
        const SEGMENT copy = *seg;
        if (lc::ErrCode err = CopyGroupBitsToContent(copy, ctx->frameContents, 0);
            err != lc::kNoErr)
            return err;
    }
    if (run->end == -1)
        return lc::kNoErr;
    SEGMENT* end = WalkAt(it, ctx, run->end);
    if (!end)
        return WalkFailure(it);
    end->flags = static_cast<std::uint16_t>(end->flags & ~kSegDeleted);
    end->flags2 |= kSelectedMember;
    if (any && !SameShortRect(end->bounds, sum))
        end->bounds = sum;
    DirtyCurSegment(it);
    return lc::kNoErr;
}

lc::ErrCode DeselectGroup(PUBCONTEXT* ctx, std::int32_t groupKey)
{
    if (!ctx)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = CheckObjectList(*ctx); err != lc::kNoErr)
        return err;
    SEGITER it;
    InitSegIter(&it, ctx->store);
    SegWalkEnder scope(&it);
    PageScan scan;
    if (lc::ErrCode err = ScanPage(ctx, &it, &scan); err != lc::kNoErr)
        return err;
    const GroupRun* run = nullptr;
    for (const GroupRun& r : scan.runs)
        if (r.key == groupKey)
            run = &r;
    if (!run)
        return lc::Fail(lc::kErrRefused);
    for (std::int32_t i = run->header; i <= run->last; ++i) {
        SEGMENT* seg = WalkAt(&it, ctx, i);
        if (!seg)
            return WalkFailure(&it);
        if (i == run->header) {
            seg->flags = static_cast<std::uint16_t>(seg->flags & ~kSelectionBits);
        } else if (i == run->end) {
            seg->flags = static_cast<std::uint16_t>(seg->flags & ~kSegDeleted);
            seg->flags2 = static_cast<std::uint16_t>(seg->flags2 & ~kSeg2GroupSelected);
        } else if (IsLiveMemberView(ViewOf(*seg))) {
            seg->groupKey = groupKey;
            seg->flags2 = static_cast<std::uint16_t>((seg->flags2 | kSeg2GroupMember) &
                                                     ~kSeg2GroupSelected);
        } else {
            continue;
        }
        DirtyCurSegment(&it);
        const SEGMENT copy = *seg;
        if (i != run->header && i != run->end)
            if (lc::ErrCode err = CopyGroupBitsToContent(copy, ctx->frameContents, 0);
                err != lc::kNoErr)
                return err;
    }
    return lc::kNoErr;
}

lc::ErrCode FinishGroup(PUBCONTEXT* ctx, SEGITER* it, std::int32_t headerKey, std::int32_t endKey,
                        SEGPOS* outPos, bool onPasteboard, bool onLeftPage,
                        std::uint32_t hyperlinkData, bool mergeHyperlinks)
{
    if (!ctx || !it)
        return lc::Fail(lc::kErrRefused);
    const ToolsServices* tools = nullptr;
    const HyperlinkServices* links = nullptr;
    if (lc::ErrCode err = GetServices(&tools, &links); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = CheckObjectList(*ctx); err != lc::kNoErr)
        return err;
    InitSegIter(it, ctx->store);
    SegWalkEnder scope(it);
    GroupRun run;
    if (!LocateRun(ctx, it, headerKey, endKey, &run))
        return it->error != lc::kNoErr ? it->error : lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err =
            FinishRun(ctx, it, run, outPos, onPasteboard, onLeftPage, *tools, *links);
        err != lc::kNoErr)
        return err;
    return mergeHyperlinks ? links->mergeGroupHyperlinks(hyperlinkData, headerKey) : lc::kNoErr;
}

// ---- Keeping groups consistent ------------------------------------------------------------

lc::ErrCode UpdateGroupBounds(PUBCONTEXT* ctx, std::int16_t redraw, bool* changed)
{
    if (changed)
        *changed = false;
    if (!ctx)
        return lc::Fail(lc::kErrRefused);
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = CheckObjectList(*ctx); err != lc::kNoErr)
        return err;
    SEGITER it;
    InitSegIter(&it, ctx->store);
    SegWalkEnder scope(&it);
    return UpdateBounds(ctx, &it, *tools, redraw != 0, changed);
}

lc::ErrCode RecalcGroupBounds(SEGITER* it, PUBCONTEXT* ctx, std::int32_t headerKey,
                              std::int32_t endKey, bool* changed, std::int16_t redraw)
{
    if (changed)
        *changed = false;
    if (!ctx || !it)
        return lc::Fail(lc::kErrRefused);
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = CheckObjectList(*ctx); err != lc::kNoErr)
        return err;
    InitSegIter(it, ctx->store);
    SegWalkEnder scope(it);
    GroupRun run;
    if (!LocateRun(ctx, it, headerKey, endKey, &run))
        return it->error != lc::kNoErr ? it->error : lc::Fail(lc::kErrRefused);
    // A live header between the two would make them no pair: its own run lies in between.
    for (std::int32_t i = run.header + 1; i < run.end; ++i) {
        const SEGMENT* seg = WalkAt(it, ctx, i);
        if (!seg)
            return WalkFailure(it);
        if (IsLiveHeaderView(ViewOf(*seg)))
            return lc::Fail(lc::kErrRefused);
    }
    RecalcResult r;
    if (lc::ErrCode err = RecalcRun(ctx, it, run, &r); err != lc::kNoErr)
        return err;
    if (r.changed && redraw)
        RedrawRecalc(ctx, it, *tools, run, r);
    if (changed)
        *changed = r.changed;
    return lc::kNoErr;
}

lc::ErrCode UpdateGroupWrap(const SEGMENT* seg, ShortRect newBounds, std::int16_t redraw,
                            HSTORELIST list, std::int32_t index)
{
    if (!seg || FSGetListElementSize(list) != sizeof(SEGMENT))
        return lc::Fail(lc::kErrRefused);
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    SEGMENT copy = *seg;
    const bool polygonWrap =
        GetSegKind(copy) == kSegKindGroup && copy.wrapMode == kWrapModePolygon;
    auto* stored = reinterpret_cast<SEGMENT*>(FSLockElement(list, index, 0));
    if (!stored)
        return FSIterStatus(list);
    if (stored->key != copy.key)
        return lc::Fail(lc::kErrRefused);
    if (polygonWrap) {
        tools->markWrapAffectedBlocks(&copy);
        if (!(stored = reinterpret_cast<SEGMENT*>(FSLockElement(list, index, 0))))
            return FSIterStatus(list);
    }
    // The boundary's points are relative to the record's left and top: they are fitted to the
    // new bounds before the bounds change.
    if (polygonWrap) {
        if (lc::ErrCode err = tools->fitWrapBoundary(&copy, &newBounds); err != lc::kNoErr)
            return err;
        if (!(stored = reinterpret_cast<SEGMENT*>(FSLockElement(list, index, 0))))
            return FSIterStatus(list);
    }
    stored->bounds = newBounds;
    if (lc::ErrCode err = MarkListDirty(list); err != lc::kNoErr)
        return err;
    copy.bounds = newBounds;
    if (polygonWrap)
        tools->markWrapAffectedBlocks(&copy);
    if (redraw && IsSegmentSelected(copy))
        tools->invalSegment(&copy);
    return lc::kNoErr;
}

lc::ErrCode RefreshGroups(PUBCONTEXT* ctx, PUBCONTEXT* other, std::int16_t mode)
{
    if (!ctx || (mode != 1 && mode != 2))
        return lc::Fail(lc::kErrRefused);
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = CheckObjectList(*ctx); err != lc::kNoErr)
        return err;
    const HSTORELIST contents = other ? other->frameContents : ctx->frameContents;
    SEGITER it;
    InitSegIter(&it, ctx->store);
    SegWalkEnder scope(&it);
    PageScan scan;
    if (lc::ErrCode err = ScanPage(ctx, &it, &scan); err != lc::kNoErr)
        return err;
    bool changed = false;
    if (mode == 1)
        if (lc::ErrCode err = DissolveStrayGroupRecords(ctx, &it, scan, *tools, &changed);
            err != lc::kNoErr)
            return err;
    for (const GroupRun& run : scan.runs) {
        if (mode == 1) {
            if (HasLiveMember(scan, run))
                continue;
            if (lc::ErrCode err = DissolveEmptyGroup(ctx, &it, run, *tools); err != lc::kNoErr)
                return err;
            changed = true;
            continue;
        }
        if (!HasLiveMember(scan, run))
            continue;
        bool onPasteboard = false;
        const auto onPasteboardTest = [](const SEGMENT& s) { return IsSegOnPasteboard(&s); };
        if (lc::ErrCode err =
                TestMembers(ctx, &it, scan, run, false, onPasteboardTest, &onPasteboard);
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err =
                WriteRunBits(ctx, &it, run, contents, kSeg2OnPasteboard, onPasteboard, &changed);
            err != lc::kNoErr)
            return err;
    }
    if (changed)
        tools->recomputePageTextWrap();
    return lc::kNoErr;
}

lc::ErrCode GatherGroupMembers(std::int16_t toTop)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = CheckObjectList(ctx); err != lc::kNoErr)
        return err;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder scope(&it);
    PageScan scan;
    if (lc::ErrCode err = ScanPage(&ctx, &it, &scan); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ClearStrayMarks(&ctx, &it, scan); err != lc::kNoErr)
        return err;
    for (const GroupRun& run : scan.runs)
        if (lc::ErrCode err = GatherRun(&ctx, &it, scan, run, toTop != 0); err != lc::kNoErr)
            return err;
    return lc::kNoErr;
}

lc::ErrCode SetGroupLeftPageBits(HSTORE store, std::int16_t listId)
{
    const DocumentState& g = CurrentPub();
    PUBCONTEXT ctx{};
    ctx.store = store;
    ctx.pageListId = listId;
    ctx.contentListId = -1;
    if (store == g.store && store != 0) {
        ctx.frameContents = g.frameContents;
        if (listId == g.page.objectListId)
            ctx.pageObjects = g.pageObjects;
    }
    if (lc::ErrCode err = CheckObjectList(ctx); err != lc::kNoErr)
        return err;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder scope(&it);
    PageScan scan;
    if (lc::ErrCode err = ScanPage(&ctx, &it, &scan); err != lc::kNoErr)
        return err;
    for (const GroupRun& run : scan.runs) {
        bool onLeft = false;
        const auto onLeftPage = [](const SEGMENT& s) { return IsSegBoundsOnLeftPage(&s); };
        if (lc::ErrCode err = TestMembers(&ctx, &it, scan, run, true, onLeftPage, &onLeft);
            err != lc::kNoErr)
            return err;
        bool changed = false;
        if (lc::ErrCode err =
                WriteRunBits(&ctx, &it, run, ctx.frameContents, kSeg2LeftPage, onLeft, &changed);
            err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

// ---- Availability ---------------------------------------------------------------------------

bool CanGroupOrUngroup(std::int16_t query, std::int16_t command)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0 || CheckObjectList(ctx) != lc::kNoErr)
        return false;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder scope(&it);
    PageScan scan;
    if (ScanPage(&ctx, &it, &scan) != lc::kNoErr)
        return false;
    const SelectionCounts c = CountSelection(scan);
    const bool anySelected = c.headers + c.loose > 0;
    switch (query) {
    case kQueryCanGroup:
        return !c.memberInside && (c.loose > 0 || c.headers > 1);
    case kQueryCanUngroup:
        return c.headers > 0;
    case kQueryCanSetSharedBit:
        if (command == kCommandSetSharedBit)
            return anySelected && c.unshared > 0;
        if (command == kCommandClearSharedBit)
            return anySelected && c.shared > 0;
        return false;
    default:
        return false;
    }
}

bool AnyTextBlockSelected()
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0 || CheckObjectList(ctx) != lc::kNoErr)
        return false;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder scope(&it);
    for (const SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects | kWalkReadOnly, 0, 1); seg;
         seg = NextSegment(&it, 1))
        if (GetSegKind(*seg) == kSegKindText && IsSegmentSelected(*seg))
            return true;
    return false;
}

// ---- Selection kept across a refresh -------------------------------------------------------

lc::ErrCode CommitKeepingSelection()
{
    // Every table the commit and the entry into the page again reach, asked for before the
    // selection is marked.
    const ToolsServices* tools = nullptr;
    const EditServices* edit = nullptr;
    const HyperlinkServices* hyperlinks = nullptr;
    const ViewServices* view = nullptr;
    const ComposeServices* compose = nullptr;
    const PaletteServices* palettes = nullptr;
    const PluginServices* plugins = nullptr;
    if (lc::ErrCode err =
            GetServices(&tools, &edit, &hyperlinks, &view, &compose, &palettes, &plugins);
        err != lc::kNoErr)
        return err;
    // Leaving the page deselects everything; the marks bring the selection back afterwards.
    if (lc::ErrCode err = RememberSelection(); err != lc::kNoErr)
        return err;
    const DEFAULTSREC& s = CurrentPub().settings;
    const std::int16_t page = s.currentPage;
    const std::int16_t master = (s.options916 & kDefaultsOnMasterPage) != 0 ? 1 : 0;
    // The commit is handed the tool state as it is, and nothing here changes it.
    std::int16_t toolState = tools->toolState();
    lc::ErrCode err = CommitPub(&toolState);
    if (err == lc::kNoErr)
        err = OpenPageLists(page, 0, 0, master, 1);
    // A commit that failed after leaving the page has entered it again: wherever the page is
    // open, its selection comes back.
    if (CurrentPub().pageObjects != 0) {
        const lc::ErrCode restored = RestoreRememberedSelection();
        if (err == lc::kNoErr)
            err = restored;
    }
    return err;
}

lc::ErrCode ReopenKeepingSelection()
{
    const ToolsServices* tools = nullptr;
    const ViewServices* view = nullptr;
    if (GetServices(&tools) != lc::kNoErr || GetServices(&view) != lc::kNoErr)
        return lc::Fail(kErrServiceMissing);
    // What the commit kept marked comes back: the reopening drops what changed since, the
    // marks with it.
    std::int16_t toolState = tools->toolState();
    lc::ErrCode err = ReopenPubStore(&toolState);
    if (err == lc::kNoErr && CurrentPub().pageObjects != 0)
        err = AdoptOpenedSelection(&toolState);
    if (toolState != tools->toolState())
        tools->setToolState(toolState);
    if (err != lc::kNoErr)
        return err;
    // A view that fits an area is fitted again to the page as it stands now.
    const std::uint8_t* page = PageBytes(CurrentPub().page);
    if (lc::LoadLE16(page + kPageViewKindAt) == kPageViewFitSpread)
        view->setViewSize(static_cast<std::int16_t>(kPageViewFitSpread),
                          static_cast<std::int16_t>(lc::LoadLE16(page + kPageViewPercentAt)), 0);
    return lc::kNoErr;
}

lc::ErrCode CheckpointSelection()
{
    const ToolsServices* tools = nullptr;
    const ViewServices* view = nullptr;
    if (GetServices(&tools) != lc::kNoErr || GetServices(&view) != lc::kNoErr)
        return lc::Fail(kErrServiceMissing);
    if (lc::ErrCode err = RememberSelection(); err != lc::kNoErr)
        return err;
    std::int16_t toolState = tools->toolState();
    lc::ErrCode err = CommitPubCheckpoint(&toolState, &RestoreSelectionCheckpoint);
    // Leaving the page deselected; wherever the page is open the selection comes back.
    if (CurrentPub().pageObjects != 0) {
        const lc::ErrCode adopted = AdoptOpenedSelection(&toolState);
        if (err == lc::kNoErr)
            err = adopted;
    }
    if (toolState != tools->toolState())
        tools->setToolState(toolState);
    return err;
}

void RestoreSelectionCheckpoint(std::int16_t* toolState)
{
    lc::IgnoreCode(ReopenKeepingSelection(), "a failed reopen has shown its alert");
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) != lc::kNoErr)
        return;
    if (toolState)
        *toolState = tools->toolState();
    tools->invalPubView();
}

lc::ErrCode ClearCheckpointMarks()
{
    return ForgetRememberedSelection();
}

lc::ErrCode RememberSelection()
{
    return MarkRemembered([](const SEGMENT& seg) {
        return (seg.flags & kSegSelected) != 0 && (seg.flags & kSegDeleted) == 0;
    });
}

lc::ErrCode ForgetRememberedSelection()
{
    return MarkRemembered([](const SEGMENT&) { return false; });
}

lc::ErrCode AdoptOpenedSelection(std::int16_t* toolState)
{
    if (!toolState)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = RestoreRememberedSelection(); err != lc::kNoErr)
        return err;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    bool any = false;
    bool framed = false;
    {
        SEGITER it;
        InitSegIter(&it, ctx.store);
        SegWalkEnder scope(&it);
        for (const SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects | kWalkGroups |
                                                             kWalkFrameContent | kWalkInline |
                                                             kWalkReadOnly,
                                               0, 1);
             seg; seg = NextSegment(&it, 1)) {
            if ((seg->flags & kSegDeleted) != 0 || !IsSegmentSelected(*seg))
                continue;
            any = true;
            framed = framed || seg->frameKey != -1;
        }
        if (it.error != lc::kNoErr)
            return it.error;
    }
    {
        CurrentPubChange change;
        const std::uint16_t cleared = static_cast<std::uint16_t>(
            change->page.flags & ~(kPageHasSelection | kPageSelectionFramed));
        change->page.flags = static_cast<std::uint16_t>(
            cleared | (any ? kPageHasSelection : 0) | (framed ? kPageSelectionFramed : 0));
    }
    if (any && *toolState >= 6 && *toolState <= 29)
        *toolState = static_cast<std::int16_t>(*toolState | 1);
    return lc::kNoErr;
}

lc::ErrCode RestoreRememberedSelection()
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (lc::ErrCode err = CheckObjectList(ctx); err != lc::kNoErr)
        return err;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder scope(&it);
    std::vector<std::int32_t> headers;
    try {
        for (SEGMENT* seg = FirstSegment(&it, &ctx, kGroupWalkWithContents, 0, 1); seg;
             seg = NextSegment(&it, 1)) {
            if ((seg->flags2 & kSeg2RememberedSelection) == 0)
                continue;
            seg->flags2 = static_cast<std::uint16_t>(seg->flags2 & ~kSeg2RememberedSelection);
            const bool content = (it.state & kIterContent) != 0;
            const bool select = !content && (seg->flags & kSegDeleted) == 0;
            if (select)
                seg->flags |= kSelectionBits;
            DirtyCurSegment(&it);
            if (!select)
                continue;
            const SEGMENT copy = *seg;
            const std::int32_t key = copy.key;   // out of the packed record
            if (IsLiveHeaderView(ViewOf(copy)))
                headers.push_back(key);
            if (lc::ErrCode err = ChangeFrameContent(copy, ctx.frameContents,
                                                     [](SEGMENT* c) {
                                                         c->frameFlags |= kFrameHolderSelected;
                                                     });
                err != lc::kNoErr)
                return err;
        }
    } catch (const std::bad_alloc&) {
        return lc::Fail(lc::kErrNoMemory);
    }
    if (it.error != lc::kNoErr)
        return it.error;
    return headers.empty() ? lc::kNoErr : SelectRestoredGroups(&ctx, &it, headers);
}
