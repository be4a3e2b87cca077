#include "store/Threads.h"

#include "store/FrameContent.h"
#include "store/FrameInternal.h"
#include "store/FrameOptions.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/Predicates.h"
#include "store/PubContext.h"
#include "store/Scopes.h"
#include "store/SegXformStore.h"
#include "store/Segment.h"
#include "store/SegmentAccess.h"
#include "store/services/ComposeServices.h"
#include "store/services/EditServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/PluginServices.h"
#include "store/services/ShellServices.h"
#include "store/services/StoryServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"

#include "platform/base/ByteOrder.h"
#include "platform/plugmgr/EventDispatch.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

// How the thread code reaches frames.
//
// A link is a SEGREF whose key is authoritative. Every operation here locates a frame through
// SegmentAtRef on an iterator of its own (which opens its own handle on the frame's list, so a
// lock the caller holds through the context's handles never moves), copies what it needs into
// a FrameInfo and ends the walk again. Chains are read into vectors of FrameInfo first; the
// changes come after every check has passed and every service was asked for, each change
// locating its frame again, since fitting, purging and counterpart creation move records.
//
// Links come from files and may be damaged: every walk along links goes through LinkGuard,
// which notices when the walk comes back to a frame it passed, and a chain that names one
// frame twice is refused the same way (kErrThreadDamaged).
//
// Work that needs a frame's page current turns to it: GoToObjectPage, with the page-turn
// events, where the user goes along (following a link, flowing a story to a chain's end), or
// there and back without events where only the work needs it (reshaping text linked on
// another page). A turn closes every list handle the publication had, so a context copied
// before it is filled again after it and references are found again by their keys
// (TurnToFramePage).

namespace {

// Story records (type 26) and the entries of a story's block list, as far as this file reads
// them: the block list id in the story's first word, 24-byte entries keyed by their record id.
constexpr std::size_t kStoryRecordSize = 40;
constexpr std::size_t kBlockEntrySize = 24;
// The record offset of an anchored object's key inside an inline-object run.
constexpr std::size_t kInlineRunKeyAt = kInlineRunSegmentAt + offsetof(SEGMENT, key);
static_assert(kInlineRunKeyAt == 258);
// Vertical alignment 3 keeps the stored content offset.
constexpr std::uint8_t kAlignKeepOffset = 3;

// Notices a walk along links that comes back to a frame it passed, without a table of the
// frames seen: the key kept is replaced at steps 1, 2, 4, 8 ... (Brent's method), so a walk
// that runs in a circle meets the kept key again within three rounds of the circle.
class LinkGuard {
public:
    explicit LinkGuard(std::int32_t startKey) : m_kept(startKey) {}
    // False when `key` is the frame kept: the walk came round.
    bool Step(std::int32_t key)
    {
        if (key == m_kept)
            return false;
        if (++m_length == m_power) {
            m_kept = key;
            m_power *= 2;
            m_length = 0;
        }
        return true;
    }

private:
    std::int32_t m_kept;
    std::int64_t m_power = 1;
    std::int64_t m_length = 0;
};

bool IsFrameShapeKind(std::uint8_t kind)
{
    return kind == kSegKindBox || kind == kSegKindEllipse || kind == kSegKindPolygon;
}

// A link names a frame: a usable position and a key.
bool NamesFrame(const SEGREF& ref)
{
    return IsSegRefUsable(ref) && ref.key != -1;
}

// The key a link names; -1 for a link that names nothing.
std::int32_t NamedKey(const SEGREF& ref)
{
    return NamesFrame(ref) ? ref.key : -1;
}

SEGREF LinkOf(const SEGMENT& seg, bool next)
{
    SEGREF ref = kClearedSegRef;
    GetFrameLinkRef(&seg, &ref, next);
    return ref;
}

PUBCONTEXT CurrentContext()
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    return ctx;
}

// The context with the list handles cleared, so that a walk over it opens handles of its own
// and leaves the locks of the context's handles where the caller has them.
PUBCONTEXT PrivateContext(const PUBCONTEXT* ctx)
{
    PUBCONTEXT own = ctx ? *ctx : CurrentContext();
    own.pageObjects = 0;
    own.frameContents = 0;
    own.masterObjects = 0;
    return own;
}

bool OnMasterView()
{
    return (CurrentPub().settings.options916 & kDefaultsOnMasterPage) != 0;
}

// Opens list `id` with records of `size` bytes; 0 when it does not open or holds others.
HSTORELIST OpenSized(HSTORE store, std::int16_t id, std::int16_t writable, std::size_t size)
{
    if (store == 0 || id == -1)
        return 0;
    HSTORELIST list = 0;
    if (FSOpenList(store, id, writable, &list) != lc::kNoErr)
        return 0;
    if (FSGetListElementSize(list) != size) {
        lc::IgnoreCode(FSCloseList(list), "a list of another record type, not used");
        return 0;
    }
    return list;
}

// Locks the record with `key` in a list of SEGMENT records; null when it is not there.
SEGMENT* LockByKey(HSTORELIST list, std::int32_t key)
{
    if (key == -1 || FSGetListElementSize(list) != sizeof(SEGMENT))
        return nullptr;
    const std::int32_t at = FSIndexOfId(list, key);
    return at < 0 ? nullptr : reinterpret_cast<SEGMENT*>(FSLockElement(list, at, 0));
}

// Copies the record with `key` of the SEGMENT list `listId` into *out, through a handle of its
// own; false when it is not there.
bool ReadSegByKey(HSTORE store, std::int16_t listId, std::int32_t key, SEGMENT* out)
{
    if (key == -1)
        return false;
    const HSTORELIST list = OpenSized(store, listId, 0, sizeof(SEGMENT));
    if (!list)
        return false;
    ListCloser closer(list);
    const std::int32_t at = FSIndexOfId(list, key);
    return at >= 0 && FSReadBytes(list, at, 1, out) == lc::kNoErr;
}

// A copy of a frame's content record: read through the handle the context holds (the internal
// clipboard's for a frame the clipboard holds), which moves no lock, or through a handle of its
// own on the context's frame-content list. False when the frame has none or it is not there.
bool ReadContentOf(const PUBCONTEXT& ctx, const SEGMENT& frame, SEGMENT* out)
{
    if ((frame.frameFlags & kFrameIsFrame) == 0 || frame.contentKey == -1)
        return false;
    HSTORELIST list = 0;
    if (frameinternal::GetContentListOf(frame, ctx, &list) != lc::kNoErr)
        return false;
    if (list == 0)
        return ReadSegByKey(ctx.store, ctx.contentListId, frame.contentKey, out);
    if (FSGetListElementSize(list) != sizeof(SEGMENT))
        return false;
    const std::int32_t at = FSIndexOfId(list, frame.contentKey);
    return at >= 0 && FSReadBytes(list, at, 1, out) == lc::kNoErr;
}

// The text content of a frame, copied; false for a frame without one.
bool ReadTextContent(const PUBCONTEXT& ctx, const SEGMENT& frame, SEGMENT* out)
{
    return ReadContentOf(ctx, frame, out) && GetSegKind(*out) == kSegKindText;
}

// ---- Frames as copies ---------------------------------------------------------------------

struct FrameInfo {
    SEGREF ref = kClearedSegRef;    // where the frame was found, and its key
    SEGREF prev = kClearedSegRef;
    SEGREF next = kClearedSegRef;
    std::uint16_t flags = 0;
    std::uint16_t frameFlags = 0;
    bool selected = false;
    std::int32_t contentKey = -1;
    std::uint8_t contentKind = 0;   // 0 also for a content that cannot be found
    std::int32_t storyId = -1;      // of a text content
    std::int32_t blockId = -1;

    std::int32_t Key() const { return ref.key; }
    bool HasContent() const { return contentKey != -1; }
    bool HasText() const { return contentKind == kSegKindText; }
    bool Deleted() const { return (flags & kSegDeleted) != 0; }
    bool Threaded() const { return NamesFrame(prev) || NamesFrame(next); }
};

void FillFrameInfo(const SEGMENT& seg, const PUBCONTEXT& ctx, FrameInfo* out)
{
    out->prev = LinkOf(seg, false);
    out->next = LinkOf(seg, true);
    out->flags = seg.flags;
    out->frameFlags = seg.frameFlags;
    out->selected = IsSegmentSelected(seg);
    out->contentKey = seg.contentKey;
    SEGMENT content;
    if (ReadContentOf(ctx, seg, &content)) {
        out->contentKind = GetSegKind(content);
        if (out->contentKind == kSegKindText) {
            out->storyId = content.text.storyId;
            out->blockId = content.text.blockEntryId;
        }
    }
}

// A copy of the frame at the object-list position of *ref when that position still holds it,
// read through a read-only handle of its own. The walk SegmentAtRef starts opens the list for
// writing and hands out a pointer, and closing such a handle makes the store library look for
// writes through it in every changed block of the list: a chain read frame by frame that way
// costs the square of its length (store_bench, BM_FindThreadEnd). False, nothing read, when the
// position is not usable, names another kind of list, or holds another record or no frame.
bool ReadFrameAtPos(const PUBCONTEXT& ctx, const SEGREF& ref, SEGMENT* out)
{
    constexpr std::uint16_t kOtherLists = kIterContent | kIterInline;
    if (!IsSegRefUsable(ref) || ref.key == -1 || (ref.pos.state & kIterObject) == 0 ||
        (ref.pos.state & kOtherLists) != 0)
        return false;
    const HSTORELIST list = OpenSized(ctx.store, ref.pos.listId, 0, sizeof(SEGMENT));
    if (!list)
        return false;
    ListCloser closer(list);
    if (ref.pos.index >= static_cast<std::int32_t>(FSGetListElementCount(list)) ||
        FSReadBytes(list, ref.pos.index, 1, out) != lc::kNoErr)
        return false;
    return out->key == ref.key && (out->frameFlags & kFrameIsFrame) != 0 &&
           IsFrameShapeKind(GetSegKind(*out));
}

// A copy of the record of the frame at *ref, repairing *ref from its key when its position is
// stale; false when it cannot be found.
bool ReadFrameRecord(PUBCONTEXT* ctx, SEGREF* ref, SEGMENT* out)
{
    if (ReadFrameAtPos(*ctx, *ref, out))
        return true;
    SEGITER it;
    SEGMENT* seg = SegmentAtRef(&it, ctx, ref);
    if (!seg)
        return false;
    *out = *seg;
    EndSegIter(&it);
    return true;
}

// Locates the frame at *ref (repairing it) and copies it; false when it cannot be found.
bool ReadFrameAt(PUBCONTEXT* ctx, SEGREF* ref, FrameInfo* out)
{
    SEGMENT copy;
    if (!ReadFrameRecord(ctx, ref, &copy))
        return false;
    out->ref = *ref;
    FillFrameInfo(copy, *ctx, out);
    return true;
}

// The frames from the frame at `from` following one side, that frame first. A link to a frame
// that cannot be found ends the chain. kErrRefused when the first frame cannot be found;
// kErrThreadDamaged when the links come back to a frame passed.
lc::ErrCode ReadLinks(PUBCONTEXT* ctx, const SEGREF& from, bool next, std::vector<FrameInfo>* out)
{
    out->clear();
    FrameInfo first;
    SEGREF ref = from;
    if (!ReadFrameAt(ctx, &ref, &first))
        return lc::Fail(lc::kErrRefused);
    LinkGuard guard(first.Key());
    out->push_back(first);
    for (;;) {
        SEGREF link = next ? out->back().next : out->back().prev;
        FrameInfo f;
        if (!NamesFrame(link) || !ReadFrameAt(ctx, &link, &f))
            return lc::kNoErr;
        if (!guard.Step(f.Key()))
            return lc::Fail(kErrThreadDamaged);
        out->push_back(f);
    }
}

// The whole chain of the frame at `from`, first to last; *at is that frame's index. A chain
// whose two directions disagree so that it names a frame twice is damaged.
lc::ErrCode ReadChain(PUBCONTEXT* ctx, const SEGREF& from, std::vector<FrameInfo>* chain,
                      std::size_t* at)
{
    std::vector<FrameInfo> back;
    if (lc::ErrCode err = ReadLinks(ctx, from, false, &back); err != lc::kNoErr)
        return err;
    std::vector<FrameInfo> forward;
    if (lc::ErrCode err = ReadLinks(ctx, back.front().ref, true, &forward); err != lc::kNoErr)
        return err;
    chain->assign(back.rbegin(), back.rend());
    chain->insert(chain->end(), forward.begin() + 1, forward.end());
    *at = back.size() - 1;
    std::vector<std::int32_t> keys;
    for (const FrameInfo& f : *chain)
        keys.push_back(f.Key());
    std::sort(keys.begin(), keys.end());
    if (std::adjacent_find(keys.begin(), keys.end()) != keys.end())
        return lc::Fail(kErrThreadDamaged);
    return lc::kNoErr;
}

// ---- Services -------------------------------------------------------------------------------

// The folders the thread operations ask for work: redraw, story storage, hyperlinks,
// composition and alerts.
struct ThreadServices {
    const ToolsServices* tools = nullptr;
    const StoryServices* stories = nullptr;
    const HyperlinkServices* hyperlinks = nullptr;
    const ComposeServices* compose = nullptr;
    const ShellServices* shell = nullptr;
};

lc::ErrCode GetThreadServices(ThreadServices* out)
{
    if (lc::ErrCode err = GetServices(&out->tools); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = GetServices(&out->stories); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = GetServices(&out->hyperlinks); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = GetServices(&out->compose); err != lc::kNoErr)
        return err;
    return GetServices(&out->shell);
}

// ---- Writing frames ---------------------------------------------------------------------

// The link value as stored: the thread tool's mark is no part of a position.
SEGREF StoredLink(const SEGREF& value)
{
    SEGREF stored = value;
    stored.pos.state = static_cast<std::uint16_t>(stored.pos.state & ~kThreadLinkFromNext);
    return stored;
}

// Locates the frame at *ref and writes its link on one side (value null: cleared); marks and
// redraws it.
lc::ErrCode WriteLink(PUBCONTEXT* ctx, SEGREF* ref, const SEGREF* value, bool next,
                      const ToolsServices& tools)
{
    SEGITER it;
    SEGMENT* seg = SegmentAtRef(&it, ctx, ref);
    if (!seg)
        return lc::Fail(lc::kErrRefused);
    SegWalkEnder ender(&it);
    if (value) {
        const SEGREF stored = StoredLink(*value);
        SetFrameLink(seg, &stored, nullptr, next);
    } else {
        SetFrameLink(seg, nullptr, nullptr, next);
    }
    tools.invalSegment(seg);
    return MarkListDirty(CurSegList(&it));
}

// Limits a frame's size (refitting its content) and turns an offset alignment back to top and
// left, as every frame that a link or a flow reaches gets.
lc::ErrCode PrepareFrameForText(PUBCONTEXT* ctx, SEGREF* ref)
{
    {
        SEGITER it;
        SEGMENT* seg = SegmentAtRef(&it, ctx, ref);
        if (!seg)
            return lc::Fail(lc::kErrRefused);
        SegWalkEnder ender(&it);
        const SEGMENT before = *seg;
        if (lc::ErrCode err = ClampSegSize(seg, true, ctx); err != lc::kNoErr)
            return err;
        if (std::memcmp(&before, seg, sizeof before) != 0)
            if (lc::ErrCode err = MarkListDirty(CurSegList(&it)); err != lc::kNoErr)
                return err;
    }
    // Refitting may have moved the record: locate it again.
    SEGITER it;
    SEGMENT* seg = SegmentAtRef(&it, ctx, ref);
    if (!seg)
        return lc::Fail(lc::kErrRefused);
    SegWalkEnder ender(&it);
    if (GetFrameVAlign(seg) != kAlignKeepOffset)
        return lc::kNoErr;
    SetFrameVAlign(seg, 0);
    SetFrameHAlign(seg, 0);
    return MarkListDirty(CurSegList(&it));
}

// Removes the text contents of the frames listed that hold one, marking and redrawing each;
// *removed when any went, *storyId the story of the first.
lc::ErrCode ClearTexts(PUBCONTEXT* ctx, std::vector<FrameInfo>* frames,
                       const ThreadServices& services, bool* removed, std::int32_t* storyId)
{
    for (FrameInfo& f : *frames) {
        if (!f.HasText())
            continue;
        SEGITER it;
        SEGMENT* seg = SegmentAtRef(&it, ctx, &f.ref);
        if (!seg)
            continue;
        SegWalkEnder ender(&it);
        if (lc::ErrCode err = DeleteTextFrameContent(ctx, seg); err != lc::kNoErr)
            return err;
        services.tools->invalSegment(seg);
        if (lc::ErrCode err = MarkListDirty(CurSegList(&it)); err != lc::kNoErr)
            return err;
        if (!*removed)
            *storyId = f.storyId;
        *removed = true;
        f.contentKey = -1;
        f.contentKind = 0;
    }
    return lc::kNoErr;
}

// The index of a block entry in its story's block list; 0 when it cannot be read, which
// composes the story from its first block.
std::int32_t BlockIndexOf(const PUBCONTEXT& ctx, std::int32_t storyId, std::int32_t blockId)
{
    const HSTORELIST stories = OpenSized(ctx.store, ctx.storyListId, 0, kStoryRecordSize);
    if (!stories)
        return 0;
    ListCloser closeStories(stories);
    const std::int32_t at = FSIndexOfId(stories, storyId);
    const std::uint8_t* story = at >= 0 ? FSLockElement(stories, at, 0) : nullptr;
    if (!story)
        return 0;
    const auto blockListId = static_cast<std::int16_t>(lc::LoadLE16(story + kStoryBlockListAt));
    const HSTORELIST blocks = OpenSized(ctx.store, blockListId, 0, kBlockEntrySize);
    if (!blocks)
        return 0;
    ListCloser closeBlocks(blocks);
    return std::max<std::int32_t>(0, FSIndexOfId(blocks, blockId));
}

// ---- Finding objects ----------------------------------------------------------------------

bool IsHiddenGroup(const SEGMENT& seg)
{
    return GetSegKind(seg) == kSegKindGroup && seg.group.hiddenFromKeySearch == 1;
}

// The current page's objects, inline objects and groups (flags 0x0103), groups hidden from
// key searches passed over.
bool FindSegOnPage(std::int32_t key, SEGREF* out)
{
    PUBCONTEXT ctx = PrivateContext(nullptr);
    SEGITER it;
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects | kWalkInline | kWalkGroups, 0, 1);
         seg; seg = NextSegment(&it, 1)) {
        if (seg->key != key || IsHiddenGroup(*seg))
            continue;
        SEGPOS pos{};
        GetSegIterPos(&it, &pos);
        EndSegIter(&it);
        *out = SEGREF{pos, key};
        return true;
    }
    return false;
}

// The index of `key` in the SEGMENT list `id`; -1 when it is not there, or names a group
// hidden from key searches and refuseHidden is set.
std::int32_t IndexInList(HSTORE store, std::int16_t id, std::int32_t key, bool refuseHidden)
{
    const HSTORELIST list = OpenSized(store, id, 0, sizeof(SEGMENT));
    if (!list)
        return -1;
    ListCloser closer(list);
    const std::int32_t at = FSIndexOfId(list, key);
    if (at < 0 || !refuseHidden)
        return at;
    SEGMENT seg;
    if (FSReadBytes(list, at, 1, &seg) != lc::kNoErr || IsHiddenGroup(seg))
        return -1;
    return at;
}

// The object lists of the page records (or of the master records) and the records' ids.
struct PageListRef {
    std::int16_t listId;
    std::int32_t recordId;
};

std::vector<PageListRef> PageLists(bool masters)
{
    std::vector<PageListRef> out;
    const DocumentState& g = CurrentPub();
    const std::int16_t id = masters ? g.settings.masterListId : g.settings.pageListId;
    const std::size_t size = masters ? sizeof(MasterPageRecord) : sizeof(PageRecord);
    const HSTORELIST list = OpenSized(g.store, id, 0, size);
    if (!list)
        return out;
    ListCloser closer(list);
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    for (std::int32_t i = 0; i < count; ++i) {
        MasterPageRecord master{};
        PageRecord page{};
        if (masters ? FSReadBytes(list, i, 1, &master) != lc::kNoErr
                    : FSReadBytes(list, i, 1, &page) != lc::kNoErr)
            break;
        const PageRecord& record = masters ? master.page : page;
        if (record.objectListId != -1)
            out.push_back(PageListRef{record.objectListId, record.id});
    }
    return out;
}

bool FindInPageLists(std::int32_t key, bool masters, SEGREF* out)
{
    for (const PageListRef& page : PageLists(masters)) {
        const std::int32_t at = IndexInList(CurrentPub().store, page.listId, key, true);
        if (at >= 0) {
            const std::uint16_t state = masters ? kRefStateMasterList : kRefStatePageList;
            *out = SEGREF{SEGPOS{page.listId, at, state}, key};
            return true;
        }
    }
    return false;
}

// The inline-object run of some story whose anchored object has `key`.
bool FindInStories(std::int32_t key, SEGREF* out)
{
    const DocumentState& g = CurrentPub();
    const HSTORELIST stories = OpenSized(g.store, g.settings.storyListId, 0, kStoryRecordSize);
    if (!stories)
        return false;
    ListCloser closeStories(stories);
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(stories));
    for (std::int32_t s = 0; s < count; ++s) {
        std::uint8_t story[kStoryRecordSize];
        if (FSReadBytes(stories, s, 1, story) != lc::kNoErr)
            return false;
        const auto inlineId = static_cast<std::int16_t>(lc::LoadLE16(story + kStoryInlineListAt));
        const HSTORELIST runs = OpenSized(g.store, inlineId, 0, kInlineRunSize);
        if (!runs)
            continue;
        ListCloser closeRuns(runs);
        const auto n = static_cast<std::int32_t>(FSGetListElementCount(runs));
        for (std::int32_t i = 0; i < n; ++i) {
            const std::uint8_t* run = FSLockElement(runs, i, 0);
            if (!run)
                break;
            if (run[kInlineRunPresentAt] != 0 &&
                static_cast<std::int32_t>(lc::LoadLE32(run + kInlineRunKeyAt)) == key) {
                *out = SEGREF{SEGPOS{inlineId, i, kRefStateInline}, key};
                return true;
            }
        }
    }
    return false;
}

// Whether an object of that page is reachable without turning pages: the current page, the
// left page of its spread, the current master, the pasteboard shown with every spread.
bool IsOnCurrentView(std::int32_t pageId, std::int32_t onMaster)
{
    const DocumentState& g = CurrentPub();
    if (pageId == kPasteboardPageId)
        return true;
    if (onMaster)
        return pageId == g.master.page.id;
    if (OnMasterView())
        return false;
    if (pageId == g.page.id)
        return true;
    std::int32_t left = 0;
    std::int32_t right = 0;
    GetSpreadPageIdsOrCurrent(g.page.id, false, &left, &right);
    return pageId == left;
}

bool RefOnCurrentView(const SEGREF& ref)
{
    std::int32_t pageId = 0;
    std::int32_t onMaster = 0;
    return GetSegPageId(&ref, &pageId, &onMaster) == 0 && IsOnCurrentView(pageId, onMaster);
}

// ---- Turning to an object's page ------------------------------------------------------------

// The number SwitchPage takes for the page whose record id is `pageId`: its index in the page
// list plus the first page number, or for a master its index in the master list; -1 when no
// record has that id.
std::int32_t PageNumberOfId(std::int32_t pageId, bool master)
{
    const DocumentState& g = CurrentPub();
    const HSTORELIST list =
        OpenSized(g.store, master ? g.settings.masterListId : g.settings.pageListId, 0,
                  master ? sizeof(MasterPageRecord) : sizeof(PageRecord));
    if (!list)
        return -1;
    ListCloser closer(list);
    const std::int32_t number = PageIdToIndex(list, pageId, master);
    return number >= 0 && number < kFirstMasterPageNumber ? number : -1;
}

// Every table a page turn reaches (SwitchPage, leaving the page and entering the other),
// asked for before the turn's first step so that a missing one changes nothing.
lc::ErrCode GetTurnServices(const ToolsServices** tools)
{
    const EditServices* edit = nullptr;
    const HyperlinkServices* hyperlinks = nullptr;
    const PaletteServices* palettes = nullptr;
    const ViewServices* view = nullptr;
    const ComposeServices* compose = nullptr;
    const PluginServices* plugins = nullptr;
    return GetServices(tools, &edit, &hyperlinks, &palettes, &view, &compose, &plugins);
}

// A turn the user sees (the page comes back at its own view size, the page icons show it), or
// one there and back again for work that needs the other page current for a moment.
enum class Turn { Shown, Quiet };

// Leaves the current page for page `number` (a master index with `master`) under the tools'
// tool state; a state the switch changed (the thread tool's linking ends on a master) goes
// back to the tools.
lc::ErrCode SwitchWithToolState(const ToolsServices& tools, std::int32_t number, bool master,
                                Turn turn)
{
    const std::int16_t before = tools.toolState();
    std::int16_t state = before;
    const std::int16_t shown = turn == Turn::Shown ? 1 : 0;
    const lc::ErrCode err = SwitchPage(&state, static_cast<std::int16_t>(number), shown, 0, shown,
                                       master ? 1 : 0);
    if (state != before)
        tools.setToolState(state);
    return err;
}

// GoToObjectPage; *turned once a switch was tried, after which every list handle the
// publication had before is closed (a failed switch enters the old page again, with new ones).
lc::ErrCode GoToPageOf(const SEGREF* ref, bool* turned)
{
    *turned = false;
    std::int32_t pageId = 0;
    std::int32_t onMaster = 0;
    if (GetSegPageId(ref, &pageId, &onMaster) != 0)
        return lc::Fail(lc::kErrRefused);
    if (IsOnCurrentView(pageId, onMaster))
        return lc::kNoErr;
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetTurnServices(&tools); err != lc::kNoErr)
        return err;
    const std::int32_t number = PageNumberOfId(pageId, onMaster != 0);
    if (number < 0)
        return lc::Fail(lc::kErrRefused);
    ObjectPageEvent block{pageId, onMaster};
    if (LCEventVetoed(LCSetupAndDispatchEvent(kEventBeforePageTurn, &block)))
        return lc::Fail(lc::kErrRefused);
    *turned = true;
    const lc::ErrCode err = SwitchWithToolState(*tools, number, onMaster != 0, Turn::Shown);
    // Event 42 closes the 41 that plug-ins heard, whether the switch worked or not, as with
    // the page-turning command; its answer is no part of ours.
    static_cast<void>(LCSetupAndDispatchEvent(kEventAfterPageTurn, nullptr));
    return err;
}

// Makes the page of the frame at *ref current (GoToObjectPage). A turn closes the lists that a
// context copied before it names: *ctx (when given) is filled again, and on success *ref is
// found again by its key on the page now current.
lc::ErrCode TurnToFramePage(SEGREF* ref, PUBCONTEXT* ctx)
{
    bool turned = false;
    const lc::ErrCode err = GoToPageOf(ref, &turned);
    if (!turned)
        return err;
    if (ctx)
        GetPubContext(ctx);
    if (err != lc::kNoErr)
        return err;
    SEGREF found{};
    if (FindSegByKey(ref->key, &found) != 0)
        return lc::Fail(lc::kErrRefused);
    *ref = found;
    return lc::kNoErr;
}

// Where a quiet turn came from, to go back to.
struct PageToReturnTo {
    std::int16_t number = 0;
    bool master = false;
};

// Makes the page of the frame `ref` current without the page-turn events, to come back with
// ReturnFromQuietTurn; *ctx is filled again for the page entered (or for the old one again
// when the entry failed). kErrRefused, nothing turned, when the frame's page is not found.
lc::ErrCode TurnQuietlyToFramePage(const SEGREF& ref, PUBCONTEXT* ctx,
                                   const ToolsServices& tools, PageToReturnTo* back)
{
    std::int32_t pageId = 0;
    std::int32_t onMaster = 0;
    if (GetSegPageId(&ref, &pageId, &onMaster) != 0)
        return lc::Fail(lc::kErrRefused);
    const std::int32_t number = PageNumberOfId(pageId, onMaster != 0);
    if (number < 0)
        return lc::Fail(lc::kErrRefused);
    back->number = CurrentPub().settings.currentPage;
    back->master = OnMasterView();
    const lc::ErrCode err = SwitchWithToolState(tools, number, onMaster != 0, Turn::Quiet);
    GetPubContext(ctx);
    return err;
}

lc::ErrCode ReturnFromQuietTurn(const PageToReturnTo& back, PUBCONTEXT* ctx,
                                const ToolsServices& tools)
{
    const lc::ErrCode err = SwitchWithToolState(tools, back.number, back.master, Turn::Quiet);
    GetPubContext(ctx);
    return err;
}

// Leaves the iterator ended with `err` in its error word; the answer of a walk that failed.
SEGMENT* EndedWith(SEGITER* it, HSTORE store, lc::ErrCode err)
{
    InitSegIter(it, store);
    it->error = err;
    return nullptr;
}

}  // namespace

// ---- Links ----------------------------------------------------------------------------------

void SetFrameLink(SEGMENT* seg, const SEGREF* value, SEGREF* old, bool next)
{
    if (!seg || !IsFrameShapeKind(GetSegKind(*seg)))
        return;
    if (old)
        GetFrameLinkRef(seg, old, next);
    const SEGREF written = value ? *value : kClearedSegRef;
    if (GetSegKind(*seg) == kSegKindPolygon) {
        if (next)
            seg->polygon.nextLink = written;
        else
            seg->polygon.prevLink = written;
    } else if (next) {
        seg->box.nextLink = written;
    } else {
        seg->box.prevLink = written;
    }
}

void ClearFrameLinks(SEGMENT* seg)
{
    SetFrameLink(seg, nullptr, nullptr, false);
    SetFrameLink(seg, nullptr, nullptr, true);
}

bool HasNextLink(const SEGMENT* seg)
{
    return seg && IsSegRefUsable(LinkOf(*seg, true));
}

bool HasPrevLink(const SEGMENT* seg)
{
    return seg && IsSegRefUsable(LinkOf(*seg, false));
}

bool IsThreaded(const SEGMENT* seg)
{
    return HasNextLink(seg) || HasPrevLink(seg);
}

lc::ErrCode SetFrameLinkAt(SEGREF* frame, const SEGREF* value, bool next)
{
    if (!frame)
        return lc::Fail(lc::kErrRefused);
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    PUBCONTEXT ctx = CurrentContext();
    return WriteLink(&ctx, frame, value, next, *tools);
}

lc::ErrCode RelinkNeighbour(const SEGMENT* frame, bool next)
{
    if (!frame)
        return lc::Fail(lc::kErrRefused);
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    SEGREF link = LinkOf(*frame, next);
    if (!NamesFrame(link))
        return lc::kNoErr;
    SEGREF own{};
    if (FindSegByKey(frame->key, &own) != 0)
        return lc::Fail(lc::kErrRefused);
    PUBCONTEXT ctx = CurrentContext();
    return WriteLink(&ctx, &link, &own, !next, *tools);
}

// ---- Finding objects --------------------------------------------------------------------------

std::int32_t GetSegKeyAtPos(const SEGREF* ref)
{
    if (!ref || !IsSegRefUsable(*ref))
        return -1;
    PUBCONTEXT ctx = CurrentContext();
    SEGITER it;
    const SEGMENT* seg = SegmentAtPos(&it, &ctx, &ref->pos);
    const std::int32_t key = seg ? seg->key : -1;
    EndSegIter(&it);
    return key;
}

std::uint16_t FindSegByKey(std::int32_t key, SEGREF* out)
{
    if (!out)
        return 0xFFFF;
    *out = SEGREF{SEGPOS{0, 0, 0}, 0};
    if (key == -1 || CurrentPub().store == 0)
        return 0xFFFF;
    SEGREF found{};
    if (FindSegOnPage(key, &found) || FindInPageLists(key, false, &found) ||
        FindInPageLists(key, true, &found) || FindInStories(key, &found)) {
        *out = found;
        return 0;
    }
    return 0xFFFF;
}

SEGMENT* SegmentAtRef(SEGITER* it, PUBCONTEXT* ctx, SEGREF* ref)
{
    if (!it)
        return nullptr;
    if (!ctx || !ref || ref->key == -1)
        return EndedWith(it, ctx ? ctx->store : 0, lc::kNoErr);
    SEGMENT* seg = SegmentAtPos(it, ctx, &ref->pos);
    if (!seg || seg->key != ref->key) {
        EndSegIter(it);
        SEGREF found{};
        if (FindSegByKey(ref->key, &found) != 0)
            return nullptr;
        seg = SegmentAtPos(it, ctx, &found.pos);
        if (!seg || seg->key != found.key) {
            EndSegIter(it);
            return nullptr;
        }
        *ref = found;
    }
    if ((seg->frameFlags & kFrameIsFrame) == 0 || !IsFrameShapeKind(GetSegKind(*seg))) {
        EndSegIter(it);
        return nullptr;
    }
    return seg;
}

std::uint16_t GetSegPageId(const SEGREF* ref, std::int32_t* pageId, std::int32_t* onMaster)
{
    const DocumentState& g = CurrentPub();
    if (!ref || !pageId || !onMaster || ref->key == -1 || g.store == 0)
        return 0xFFFF;
    const std::int32_t key = ref->key;
    if (IndexInList(g.store, g.page.objectListId, key, false) >= 0) {
        const bool master = OnMasterView();
        *pageId = master ? g.master.page.id : g.page.id;
        *onMaster = master ? 1 : 0;
        return 0;
    }
    if (IndexInList(g.store, g.settings.pasteboardListId, key, false) >= 0) {
        *pageId = kPasteboardPageId;
        *onMaster = 0;
        return 0;
    }
    for (const bool masters : {false, true}) {
        for (const PageListRef& page : PageLists(masters)) {
            if (IndexInList(g.store, page.listId, key, false) >= 0) {
                *pageId = page.recordId;
                *onMaster = masters ? 1 : 0;
                return 0;
            }
        }
    }
    return 0xFFFF;
}

lc::ErrCode GoToObjectPage(const SEGREF* ref)
{
    bool turned = false;
    return GoToPageOf(ref, &turned);
}

// ---- Following threads ------------------------------------------------------------------------

SEGMENT* FindThreadStart(SEGREF* ref, SEGITER* it)
{
    if (!it)
        return nullptr;
    PUBCONTEXT ctx = CurrentContext();
    if (!ref)
        return EndedWith(it, ctx.store, lc::kNoErr);
    std::vector<FrameInfo> back;
    if (lc::ErrCode err = ReadLinks(&ctx, *ref, false, &back); err != lc::kNoErr)
        return EndedWith(it, ctx.store, err == kErrThreadDamaged ? err : lc::kNoErr);
    *ref = back.back().ref;
    return SegmentAtRef(it, &ctx, ref);
}

SEGMENT* FindThreadEnd(SEGREF* ref, SEGITER* it, bool turnPage, std::int16_t which)
{
    if (!it)
        return nullptr;
    PUBCONTEXT ctx = CurrentContext();
    if (!ref || which < 0 || which > 2)
        return EndedWith(it, ctx.store, lc::kNoErr);
    std::vector<FrameInfo> chain;
    if (lc::ErrCode err = ReadLinks(&ctx, *ref, true, &chain); err != lc::kNoErr)
        return EndedWith(it, ctx.store, err == kErrThreadDamaged ? err : lc::kNoErr);
    std::size_t target = chain.size() - 1;
    if (which != 0) {
        for (std::size_t i = 1; i < chain.size(); ++i) {
            if (chain[i].HasContent()) {
                target = which == 1 ? i : i - 1;
                break;
            }
        }
    }
    *ref = chain[target].ref;
    if (turnPage)
        if (lc::ErrCode err = TurnToFramePage(ref, &ctx); err != lc::kNoErr)
            return EndedWith(it, ctx.store, err);
    return SegmentAtRef(it, &ctx, ref);
}

SEGMENT* NextThreadFrame(const SEGMENT* frame, SEGITER* it, bool next)
{
    if (!it)
        return nullptr;
    PUBCONTEXT ctx = CurrentContext();
    SEGREF link = frame ? LinkOf(*frame, next) : kClearedSegRef;
    if (!NamesFrame(link))
        return EndedWith(it, ctx.store, lc::kNoErr);
    return SegmentAtRef(it, &ctx, &link);
}

bool ThreadEndIsEmptyFrame(const SEGREF* ref)
{
    if (!ref)
        return false;
    PUBCONTEXT ctx = CurrentContext();
    std::vector<FrameInfo> chain;
    return ReadLinks(&ctx, *ref, true, &chain) == lc::kNoErr && !chain.back().HasContent();
}

bool ThreadRestDeleted(const SEGREF* ref)
{
    if (!ref)
        return false;
    PUBCONTEXT ctx = CurrentContext();
    std::vector<FrameInfo> rest;
    if (ReadLinks(&ctx, *ref, true, &rest) != lc::kNoErr)
        return false;
    return std::all_of(rest.begin(), rest.end(), [](const FrameInfo& f) { return f.Deleted(); });
}

bool IsNextFrameDeleted(const SEGMENT* frame)
{
    if (!frame)
        return false;
    SEGREF link = LinkOf(*frame, true);
    PUBCONTEXT ctx = CurrentContext();
    FrameInfo next;
    return NamesFrame(link) && ReadFrameAt(&ctx, &link, &next) && next.Deleted();
}

bool IsWholeThreadSelected(const SEGMENT* frame)
{
    if (!frame || (frame->frameFlags & kFrameIsFrame) == 0 || !IsSegmentSelected(*frame))
        return false;
    PUBCONTEXT ctx = CurrentContext();
    SEGMENT content;
    if (!ReadTextContent(ctx, *frame, &content))
        return false;
    if (!IsThreaded(frame))
        return true;
    SEGREF ref{};
    if (FindSegByKey(frame->key, &ref) != 0)
        return false;
    std::vector<FrameInfo> chain;
    std::size_t at = 0;
    if (ReadChain(&ctx, ref, &chain, &at) != lc::kNoErr)
        return false;
    return std::all_of(chain.begin(), chain.end(), [](const FrameInfo& f) {
        return f.selected && (f.flags & kSegCounterpart) == 0;
    });
}

bool FindThreadFrameOfBlock(std::int32_t blockId, const SEGREF* frame, SEGREF* out)
{
    if (!frame || !out)
        return false;
    PUBCONTEXT ctx = CurrentContext();
    std::vector<FrameInfo> chain;
    std::size_t at = 0;
    if (ReadChain(&ctx, *frame, &chain, &at) != lc::kNoErr)
        return false;
    auto f = chain.rbegin();
    while (f != chain.rend() && !f->HasContent())
        ++f;
    for (; f != chain.rend() && f->HasContent(); ++f) {
        if (f->HasText() && f->blockId == blockId) {
            *out = f->ref;
            return true;
        }
    }
    return false;
}

// ---- Building threads -------------------------------------------------------------------------

namespace {

// Shows the refusal of a thread link, unless quiet, and answers its reason.
lc::ErrCode RefuseLink(const ShellServices& shell, lc::ErrCode reason, bool quiet)
{
    if (!quiet)
        shell.errorAlertWithReason(kAlertThreadRefused, static_cast<std::int16_t>(reason));
    return lc::Fail(reason);
}

bool ChainHoldsContent(const std::vector<FrameInfo>& chain)
{
    return std::any_of(chain.begin(), chain.end(),
                       [](const FrameInfo& f) { return f.HasContent(); });
}

bool EndsInOtherContent(const std::vector<FrameInfo>& chain)
{
    return chain.back().HasContent() && !chain.back().HasText();
}

// What linking earlier -> later does with text, decided before anything changes.
struct TextPlan {
    bool flow = false;       // the story of `source` flows on into later's chain
    bool reshape = false;    // later's own text is fitted to it
    FrameInfo source;        // the frame whose text block the flow continues from
    FrameInfo end;           // the last frame of later's chain
};

TextPlan PlanText(const FrameInfo& later, const std::vector<FrameInfo>& before,
                  const std::vector<FrameInfo>& after)
{
    TextPlan plan;
    plan.end = after.back();
    if (!later.HasContent()) {
        // The chain's text ends in the last frame before `later` that holds content.
        for (const FrameInfo& f : before) {
            if (!f.HasContent())
                continue;
            plan.flow = f.HasText();
            plan.source = f;
            break;
        }
    }
    plan.reshape = !plan.flow && later.HasText();
    return plan;
}

// The check of the text work that must pass before the links are written: the hyper-content
// manager's consent for another story that the end of later's chain holds.
lc::ErrCode CheckTextPlan(PUBCONTEXT* ctx, const TextPlan& plan, const ThreadServices& services)
{
    if (!plan.flow)
        return lc::kNoErr;
    if (plan.end.HasText() && plan.end.storyId != plan.source.storyId) {
        SEGMENT content;
        if (!ReadSegByKey(ctx->store, ctx->contentListId, plan.end.contentKey, &content))
            return lc::Fail(lc::kErrRefused);
        if (lc::ErrCode err = services.hyperlinks->updateObjectHyperlinks(&content);
            err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

lc::ErrCode ReshapeText(PUBCONTEXT* ctx, SEGREF* ref)
{
    SEGMENT frame;
    if (!ReadFrameRecord(ctx, ref, &frame))
        return lc::Fail(lc::kErrRefused);
    return ReshapeTextContent(&frame, ctx, false);
}

// Restores the pending template and frame of the flow state, and clears the compose-into-
// frames state, on every path out of a flow.
class SavedFlowTemplate {
public:
    SavedFlowTemplate()
        : m_template(CurrentPub().flow.templateSeg), m_frame(CurrentPub().flow.pendingFrame)
    {
    }
    ~SavedFlowTemplate()
    {
        CurrentPubChange change;
        change->flow.composeIntoFrames = false;
        change->flow.templateSeg = m_template;
        change->flow.pendingFrame = m_frame;
    }
    SavedFlowTemplate(const SavedFlowTemplate&) = delete;
    SavedFlowTemplate& operator=(const SavedFlowTemplate&) = delete;

private:
    SEGMENT m_template;
    SEGREF m_frame;
};

// Writes the links earlier -> later (each frame size-clamped and its offset alignment reset
// first) and moves the text along as `plan` says. *later and *earlier name the frames' current
// places once both links are written.
lc::ErrCode LinkAndMoveText(PUBCONTEXT* ctx, const TextPlan& plan, FrameInfo* l, FrameInfo* e,
                            SEGREF* later, SEGREF* earlier, const ThreadServices& services)
{
    if (lc::ErrCode err = PrepareFrameForText(ctx, &l->ref); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = WriteLink(ctx, &l->ref, &e->ref, false, *services.tools);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = PrepareFrameForText(ctx, &e->ref); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = WriteLink(ctx, &e->ref, &l->ref, true, *services.tools);
        err != lc::kNoErr)
        return err;
    *later = l->ref;
    *earlier = e->ref;

    if (plan.flow) {
        {
            CurrentPubChange change;
            change->flow.pendingStoryId = plan.source.storyId;
            change->flow.pendingBlockIndex =
                BlockIndexOf(*ctx, plan.source.storyId, plan.source.blockId);
        }
        return FlowTextIntoThread(later, ctx);
    }
    return plan.reshape ? ReshapeText(ctx, later) : lc::kNoErr;
}

}  // namespace

lc::ErrCode CanThreadFrames(SEGREF* later, SEGREF* earlier, bool checkLinks, bool quiet)
{
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    PUBCONTEXT ctx = CurrentContext();
    FrameInfo l;
    FrameInfo e;
    if (!later || !earlier || !ReadFrameAt(&ctx, later, &l) || !ReadFrameAt(&ctx, earlier, &e))
        return RefuseLink(*shell, kThreadReasonNoEnd, quiet);
    if (checkLinks && (NamesFrame(l.prev) || NamesFrame(e.next)))
        return RefuseLink(*shell, kThreadReasonLinked, quiet);
    std::vector<FrameInfo> chainL;
    std::vector<FrameInfo> chainE;
    std::size_t at = 0;
    if (ReadChain(&ctx, l.ref, &chainL, &at) != lc::kNoErr ||
        ReadChain(&ctx, e.ref, &chainE, &at) != lc::kNoErr)
        return RefuseLink(*shell, kThreadReasonNoEnd, quiet);
    if (chainL.back().Key() == chainE.back().Key())
        return RefuseLink(*shell, kThreadReasonSameEnd, quiet);
    if (EndsInOtherContent(chainL) || EndsInOtherContent(chainE))
        return RefuseLink(*shell, kThreadReasonNotText, quiet);
    if (ChainHoldsContent(chainL) && ChainHoldsContent(chainE))
        return RefuseLink(*shell, kThreadReasonBothFull, quiet);
    return lc::kNoErr;
}

lc::ErrCode ThreadFrames(SEGREF* later, SEGREF* earlier)
{
    if (!later || !earlier)
        return lc::Fail(lc::kErrRefused);
    ThreadServices services;
    if (lc::ErrCode err = GetThreadServices(&services); err != lc::kNoErr)
        return err;
    PUBCONTEXT ctx = CurrentContext();
    FrameInfo l;
    FrameInfo e;
    SEGREF laterRef = *later;
    SEGREF earlierRef = *earlier;
    if (!ReadFrameAt(&ctx, &laterRef, &l) || !ReadFrameAt(&ctx, &earlierRef, &e))
        return lc::Fail(lc::kErrRefused);
    if (l.Key() == e.Key())
        return lc::Fail(kErrThreadCycle);
    // Linking earlier -> later closes a circle when either frame is already reached from the
    // other along the links that the new link continues.
    std::vector<FrameInfo> after;
    std::vector<FrameInfo> before;
    if (lc::ErrCode err = ReadLinks(&ctx, l.ref, true, &after); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ReadLinks(&ctx, e.ref, false, &before); err != lc::kNoErr)
        return err;
    const auto hasKey = [](const std::vector<FrameInfo>& frames, std::int32_t key) {
        return std::any_of(frames.begin(), frames.end(),
                           [key](const FrameInfo& f) { return f.Key() == key; });
    };
    if (hasKey(after, e.Key()) || hasKey(before, l.Key()))
        return lc::Fail(kErrThreadCycle);
    // A side that is linked already would be written over while its old partner still names
    // this frame: the chain would be left half-linked (ObjectModelScript, "refuse thread cycles
    // and linked sides").
    if (NamesFrame(l.prev) || NamesFrame(e.next))
        return lc::Fail(kThreadReasonLinked);

    const TextPlan plan = PlanText(l, before, after);
    if (lc::ErrCode err = CheckTextPlan(&ctx, plan, services); err != lc::kNoErr)
        return err;

    // The story flows on where the end of later's chain lies: that page is made current, with
    // the page-turn events, before anything is written, so that a plug-in's veto leaves every
    // frame as it was. Text reshaped to later's frame needs that frame's page current only
    // while it is reshaped: the turn there goes without events and comes back afterwards.
    bool turnedQuietly = false;
    PageToReturnTo back;
    if (plan.flow) {
        SEGREF end = plan.end.ref;
        if (lc::ErrCode err = TurnToFramePage(&end, &ctx); err != lc::kNoErr)
            return err;
    } else if (plan.reshape && !RefOnCurrentView(l.ref)) {
        const ToolsServices* tools = nullptr;
        if (lc::ErrCode err = GetTurnServices(&tools); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = TurnQuietlyToFramePage(l.ref, &ctx, *tools, &back);
            err != lc::kNoErr)
            return err;
        turnedQuietly = true;
    }
    lc::ErrCode err = LinkAndMoveText(&ctx, plan, &l, &e, later, earlier, services);
    if (turnedQuietly) {
        const lc::ErrCode returned = ReturnFromQuietTurn(back, &ctx, *services.tools);
        if (err == lc::kNoErr)
            err = returned;
    }
    return err;
}

lc::ErrCode FlowTextIntoThread(SEGREF* frame, PUBCONTEXT* ctx)
{
    if (!frame)
        return lc::Fail(lc::kErrRefused);
    PUBCONTEXT local = CurrentContext();
    if (!ctx)
        ctx = &local;
    ThreadServices services;
    if (lc::ErrCode err = GetThreadServices(&services); err != lc::kNoErr)
        return err;
    std::vector<FrameInfo> chain;
    if (lc::ErrCode err = ReadLinks(ctx, *frame, true, &chain); err != lc::kNoErr)
        return err;
    // The story is composed into the frames from the end of the chain's page.
    FrameInfo end = chain.back();
    if (lc::ErrCode err = TurnToFramePage(&end.ref, ctx); err != lc::kNoErr)
        return err;
    const ThreadFlowState& flow = CurrentPub().flow;
    const std::int32_t storyId = flow.pendingStoryId;
    const std::int32_t blockIndex = flow.pendingBlockIndex;
    const std::int32_t otherStory = end.HasText() && end.storyId != storyId ? end.storyId : -1;
    if (otherStory != -1) {
        SEGMENT content;
        if (!ReadSegByKey(ctx->store, ctx->contentListId, end.contentKey, &content))
            return lc::Fail(lc::kErrRefused);
        if (lc::ErrCode err = services.hyperlinks->updateObjectHyperlinks(&content);
            err != lc::kNoErr)
            return err;
    }

    if (lc::ErrCode err = PrepareFrameForText(ctx, &end.ref); err != lc::kNoErr)
        return err;
    SEGMENT endRecord;
    if (!ReadFrameRecord(ctx, &end.ref, &endRecord))
        return lc::Fail(lc::kErrRefused);
    SavedFlowTemplate saved;
    {
        CurrentPubChange change;
        change->flow.templateSeg = endRecord;
        change->flow.pendingFrame = end.ref;
    }
    if (CurrentPub().flow.verticalText && !end.HasContent()) {
        SEGITER it;
        SEGMENT* seg = SegmentAtRef(&it, ctx, &end.ref);
        if (!seg)
            return lc::Fail(lc::kErrRefused);
        SegWalkEnder ender(&it);
        if (lc::ErrCode err = TurnFrameForVertical(seg, kVerticalFrameTurn); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = MarkListDirty(CurSegList(&it)); err != lc::kNoErr)
            return err;
    }
    if (lc::ErrCode err = ClearThreadTextFrom(&end.ref, false); err != lc::kNoErr)
        return err;
    if (otherStory != -1) {
        if (lc::ErrCode err = services.stories->deleteStory(ctx->store, otherStory);
            err != lc::kNoErr)
            return err;
    }
    // FIXME: a flow from the story's first block resets its text-block option bits first
    // (SetTextBlockFlags of the edit folder), which the edit table does not offer yet.
    {
        CurrentPubChange change;
        change->flow.composeIntoFrames = true;
    }
    return services.compose->recomposeStoryFrom(storyId, blockIndex, ctx);
}

namespace {

// What RemoveFromThread does with the content of the frame leaving its thread, and with what the
// frame owns itself when it is going away.
lc::ErrCode ReleaseLeavingContent(PUBCONTEXT* ctx, FrameInfo* f, std::uint16_t flags,
                                  bool freeContent, const ThreadServices& services)
{
    constexpr std::uint16_t kLeaveContent = kKeepTextContent | kKeepOtherContent | kKeepStory;
    const bool removeText = flags != kLeaveContent && f->HasText() &&
                            (flags & kKeepTextContent) == 0;
    const bool removeOther = flags != kLeaveContent && f->HasContent() && !f->HasText() &&
                             (flags & kKeepOtherContent) == 0;
    SEGITER it;
    SEGMENT* seg = SegmentAtRef(&it, ctx, &f->ref);
    if (!seg)
        return lc::Fail(lc::kErrRefused);
    SegWalkEnder ender(&it);
    lc::ErrCode err = lc::kNoErr;
    if (removeText) {
        err = DeleteTextFrameContent(ctx, seg);
        if (err == lc::kNoErr && !f->Threaded() && (flags & kKeepStory) == 0) {
            services.hyperlinks->deleteStoryHyperlinks(ctx->store, f->storyId);
            err = services.stories->deleteStory(ctx->store, f->storyId);
        }
    } else if (removeOther) {
        SEGMENT content;
        if (ReadContentOf(*ctx, *seg, &content))
            err = FreeSegmentContents(ctx, &content, true, true);
        if (err == lc::kNoErr)
            err = DeleteFrameContentRec(ctx, seg, false);
    }
    if (err == lc::kNoErr && freeContent)
        err = FreeSegmentContents(ctx, seg, true, true);
    if (err == lc::kNoErr)
        err = MarkListDirty(CurSegList(&it));
    return err;
}

// The frames on either side of one that left its chain take each other as links; the next one's
// story block is marked for recomposition. A neighbour that cannot be found is passed over.
lc::ErrCode JoinNeighbours(PUBCONTEXT* ctx, const FrameInfo& f, const ToolsServices& tools)
{
    SEGREF prev = f.prev;
    SEGREF next = f.next;
    const bool hasPrev = NamesFrame(prev);
    const bool hasNext = NamesFrame(next);
    if (hasNext) {
        const lc::ErrCode err = WriteLink(ctx, &next, hasPrev ? &prev : nullptr, false, tools);
        if (err != lc::kNoErr && err != lc::kErrRefused)
            return err;
    }
    if (hasPrev) {
        const lc::ErrCode err = WriteLink(ctx, &prev, hasNext ? &next : nullptr, true, tools);
        if (err != lc::kNoErr && err != lc::kErrRefused)
            return err;
    }
    SEGMENT nextRecord;
    if (!hasNext || !ReadFrameRecord(ctx, &next, &nextRecord))
        return lc::kNoErr;
    return MarkStoryBlockForRecompose(&nextRecord, ctx);
}

}  // namespace

lc::ErrCode RemoveFromThread(SEGREF* frame, std::uint16_t flags, bool freeContent,
                             PUBCONTEXT* ctx)
{
    if (!frame)
        return lc::Fail(lc::kErrRefused);
    PUBCONTEXT local = CurrentContext();
    if (!ctx)
        ctx = &local;
    ThreadServices services;
    if (lc::ErrCode err = GetThreadServices(&services); err != lc::kNoErr)
        return err;
    FrameInfo f;
    SEGREF ref = *frame;
    if (!ReadFrameAt(ctx, &ref, &f))
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = ReleaseLeavingContent(ctx, &f, flags, freeContent, services);
        err != lc::kNoErr)
        return err;
    // Releasing content may have moved the record: the links are written on a fresh lock.
    for (const bool next : {false, true})
        if (lc::ErrCode err = WriteLink(ctx, &f.ref, nullptr, next, *services.tools);
            err != lc::kNoErr)
            return err;
    *frame = f.ref;
    return JoinNeighbours(ctx, f, *services.tools);
}

lc::ErrCode RemoveSelFromThread(bool doIt, std::uint16_t flags, bool freeContent, bool* found)
{
    if (!found)
        return lc::Fail(lc::kErrRefused);
    *found = false;
    PUBCONTEXT walk = PrivateContext(nullptr);
    std::vector<std::int32_t> keys;
    SEGITER it;
    for (SEGMENT* seg = FirstSegment(&it, &walk, kWalkObjects | kWalkReadOnly, 0, 1); seg;
         seg = NextSegment(&it, 1)) {
        if ((seg->frameFlags & kFrameIsFrame) != 0 && IsSegmentSelected(*seg) &&
            (seg->flags & kSegCounterpart) == 0 && IsThreaded(seg))
            keys.push_back(std::int32_t{seg->key});
    }
    if (it.error != lc::kNoErr)
        return it.error;
    *found = !keys.empty();
    if (!doIt)
        return lc::kNoErr;
    PUBCONTEXT ctx = CurrentContext();
    std::vector<std::int32_t> done;
    const auto contains = [](const std::vector<std::int32_t>& v, std::int32_t key) {
        return std::find(v.begin(), v.end(), key) != v.end();
    };
    for (const std::int32_t key : keys) {
        SEGREF ref{};
        if (contains(done, key) || FindSegByKey(key, &ref) != 0)
            continue;
        std::vector<FrameInfo> chain;
        std::size_t at = 0;
        if (lc::ErrCode err = ReadChain(&ctx, ref, &chain, &at); err != lc::kNoErr)
            return err;
        for (FrameInfo& f : chain) {
            if (!contains(keys, f.Key()) || contains(done, f.Key()))
                continue;
            if (lc::ErrCode err = RemoveFromThread(&f.ref, flags, freeContent, &ctx);
                err != lc::kNoErr)
                return err;
            done.push_back(f.Key());
        }
    }
    return lc::kNoErr;
}

lc::ErrCode ClearThreadTextFrom(SEGREF* frame, bool deleteStory)
{
    if (!frame)
        return lc::Fail(lc::kErrRefused);
    ThreadServices services;
    if (lc::ErrCode err = GetThreadServices(&services); err != lc::kNoErr)
        return err;
    PUBCONTEXT ctx = CurrentContext();
    std::vector<FrameInfo> frames;
    if (lc::ErrCode err = ReadLinks(&ctx, *frame, false, &frames); err != lc::kNoErr)
        return err;
    bool removed = false;
    std::int32_t storyId = -1;
    if (lc::ErrCode err = ClearTexts(&ctx, &frames, services, &removed, &storyId);
        err != lc::kNoErr)
        return err;
    if (deleteStory && storyId != -1) {
        if (lc::ErrCode err = services.stories->deleteStory(ctx.store, storyId); err != lc::kNoErr)
            return err;
    }
    return removed ? PurgeDeletedProxies(&ctx) : lc::kNoErr;
}

namespace {

// Recomposes the text left in a frame through its counterpart: the counterpart is marked for
// recomposition, the text wrap it affects redone, and its block recomposed.
lc::ErrCode RecomposeFrameText(const PUBCONTEXT& ctx, const FrameInfo& frame,
                               const ThreadServices& services)
{
    SEGMENT content;
    if (!ReadSegByKey(ctx.store, ctx.contentListId, frame.contentKey, &content) ||
        content.text.counterpartListId == -1)
        return lc::kNoErr;
    // FIXME: composition takes the index of a block in the current page's list; a block whose
    // counterpart lies on another page is recomposed once that page is current (issue 19).
    if (content.text.counterpartListId != ctx.pageListId)
        return lc::Fail(lc::kErrRefused);
    const HSTORELIST list = OpenSized(ctx.store, ctx.pageListId, 1, sizeof(SEGMENT));
    if (!list)
        return lc::Fail(lc::kErrRefused);
    ListCloser closer(list);
    SEGMENT* counterpart = LockByKey(list, content.text.counterpartKey);
    if (!counterpart)
        return lc::kNoErr;
    counterpart->flags = static_cast<std::uint16_t>(counterpart->flags | kSegRecompose);
    const SEGMENT copy = *counterpart;
    if (lc::ErrCode err = MarkListDirty(list); err != lc::kNoErr)
        return err;
    const std::int32_t index = FSIndexOfId(list, copy.key);
    lc::IgnoreCode(FSReleaseElement(list), "the counterpart was marked");
    services.tools->markWrapAffectedBlocks(&copy);
    return services.compose->recomposeTextBlock(index, 0, 0);
}

}  // namespace

lc::ErrCode CutThreadAtFrame(SEGREF* frame, bool nextSide)
{
    if (!frame)
        return lc::Fail(lc::kErrRefused);
    ThreadServices services;
    if (lc::ErrCode err = GetThreadServices(&services); err != lc::kNoErr)
        return err;
    PUBCONTEXT ctx = CurrentContext();
    FrameInfo f;
    SEGREF ref = *frame;
    if (!ReadFrameAt(&ctx, &ref, &f))
        return lc::Fail(lc::kErrRefused);
    SEGREF link = nextSide ? f.next : f.prev;
    if (!NamesFrame(link))
        return lc::kNoErr;
    FrameInfo other;
    if (!ReadFrameAt(&ctx, &link, &other))   // a link to nothing: only this side is cleared
        return WriteLink(&ctx, &f.ref, nullptr, nextSide, *services.tools);
    FrameInfo& earlier = nextSide ? f : other;
    FrameInfo& later = nextSide ? other : f;

    // The text stays with the start of the chain: the frames after the cut are emptied.
    std::vector<FrameInfo> after;
    std::vector<FrameInfo> before;
    if (lc::ErrCode err = ReadLinks(&ctx, later.ref, true, &after); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ReadLinks(&ctx, earlier.ref, false, &before); err != lc::kNoErr)
        return err;
    bool removed = false;
    std::int32_t storyId = -1;
    if (lc::ErrCode err = ClearTexts(&ctx, &after, services, &removed, &storyId);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = WriteLink(&ctx, &earlier.ref, nullptr, true, *services.tools);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = WriteLink(&ctx, &later.ref, nullptr, false, *services.tools);
        err != lc::kNoErr)
        return err;
    *frame = f.ref;
    if (removed) {
        if (lc::ErrCode err = PurgeDeletedProxies(&ctx); err != lc::kNoErr)
            return err;
    }
    for (const FrameInfo& b : before)
        if (b.HasText())
            return RecomposeFrameText(ctx, b, services);
    return lc::kNoErr;
}

lc::ErrCode MarkStoryBlockForRecompose(SEGMENT* frame, PUBCONTEXT* ctx)
{
    if (!frame)
        return lc::Fail(lc::kErrRefused);
    const PUBCONTEXT local = CurrentContext();
    SEGMENT content;
    if (!ReadTextContent(ctx ? *ctx : local, *frame, &content))
        return lc::kNoErr;
    const StoryServices* stories = nullptr;
    if (lc::ErrCode err = GetServices(&stories); err != lc::kNoErr)
        return err;
    return stories->markBlockForRecompose(ctx ? ctx->store : local.store, content.text.storyId,
                                          content.text.blockEntryId);
}

// ---- Repair after a delete ------------------------------------------------------------------

namespace {

// Clears the repair mark wherever it is left and answers the keys of the page's frames marked
// deleted.
lc::ErrCode ClearMarksAndFindDeletedFrames(const PUBCONTEXT* ctx, std::vector<std::int32_t>* keys)
{
    PUBCONTEXT walk = PrivateContext(ctx);
    SEGITER it;
    for (SEGMENT* seg = FirstSegment(&it, &walk, kWalkObjects, 0, 1); seg;
         seg = NextSegment(&it, 1)) {
        if ((seg->frameFlags & kFrameRepairMark1) != 0) {
            seg->frameFlags = static_cast<std::uint16_t>(seg->frameFlags & ~kFrameRepairMark1);
            DirtyCurSegment(&it);
        }
        if ((seg->frameFlags & kFrameIsFrame) != 0 && (seg->flags & kSegDeleted) != 0)
            keys->push_back(std::int32_t{seg->key});
    }
    return it.error;
}

// A story that lost its last frame goes with its hyperlinks.
lc::ErrCode DeleteStoryOfFrames(const PUBCONTEXT& ctx, std::int32_t storyId,
                                const ThreadServices& services)
{
    if (storyId == -1)
        return lc::kNoErr;
    services.hyperlinks->deleteStoryHyperlinks(ctx.store, storyId);
    return services.stories->deleteStory(ctx.store, storyId);
}

// The text content of a deleted frame of a chain: the block entry goes and its text flows on
// into the survivors, or, at the deleted end of a chain that keeps survivors, the text goes
// with its entry; a chain without survivors loses the content records only, its story being
// deleted whole.
lc::ErrCode RemoveDeletedFrameText(PUBCONTEXT* ctx, FrameInfo* f, bool restDeleted,
                                   bool anySurvivor, const ThreadServices& services)
{
    SEGITER it;
    SEGMENT* seg = SegmentAtRef(&it, ctx, &f->ref);
    if (!seg)
        return lc::kNoErr;
    SegWalkEnder ender(&it);
    lc::ErrCode err = lc::kNoErr;
    if (!anySurvivor) {
        err = DeleteFrameContentRec(ctx, seg, true);
    } else if (restDeleted) {
        std::int16_t wasLast = 0;
        err = services.stories->removeBlockText(ctx->store, f->storyId, f->blockId, &wasLast);
        if (err == lc::kNoErr)
            err = DeleteFrameContentRec(ctx, seg, true);
    } else {
        err = DeleteTextFrameContent(ctx, seg);
    }
    if (err == lc::kNoErr)
        err = MarkListDirty(CurSegList(&it));
    return err;
}

// Gives every surviving frame of the chain the survivors before and after it as its links;
// (*prevChanged)[i] tells which survivors' previous link changed.
lc::ErrCode RelinkSurvivors(PUBCONTEXT* ctx, std::vector<FrameInfo>* survivors,
                            std::vector<bool>* prevChanged, const ThreadServices& services)
{
    const std::size_t n = survivors->size();
    prevChanged->assign(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        FrameInfo& f = (*survivors)[i];
        const SEGREF* wantPrev = i > 0 ? &(*survivors)[i - 1].ref : nullptr;
        const SEGREF* wantNext = i + 1 < n ? &(*survivors)[i + 1].ref : nullptr;
        if (NamedKey(f.prev) != (wantPrev ? wantPrev->key : -1)) {
            if (lc::ErrCode err = WriteLink(ctx, &f.ref, wantPrev, false, *services.tools);
                err != lc::kNoErr)
                return err;
            (*prevChanged)[i] = true;
        }
        if (NamedKey(f.next) != (wantNext ? wantNext->key : -1)) {
            if (lc::ErrCode err = WriteLink(ctx, &f.ref, wantNext, true, *services.tools);
                err != lc::kNoErr)
                return err;
        }
    }
    return lc::kNoErr;
}

lc::ErrCode RepairChain(PUBCONTEXT* ctx, const SEGREF& from, std::vector<std::int32_t>* done,
                        const ThreadServices& services, bool* otherPage)
{
    std::vector<FrameInfo> chain;
    std::size_t at = 0;
    if (lc::ErrCode err = ReadChain(ctx, from, &chain, &at); err != lc::kNoErr)
        return err;
    std::vector<FrameInfo> survivors;
    std::int32_t storyId = -1;
    for (const FrameInfo& f : chain) {
        done->push_back(f.Key());
        if (!f.Deleted())
            survivors.push_back(f);
        if (storyId == -1 && f.HasText())
            storyId = f.storyId;
    }
    for (std::size_t i = 0; i < chain.size(); ++i) {
        if (!chain[i].Deleted() || !chain[i].HasText())
            continue;
        const bool restDeleted = std::all_of(chain.begin() + static_cast<std::ptrdiff_t>(i),
                                             chain.end(),
                                             [](const FrameInfo& f) { return f.Deleted(); });
        if (lc::ErrCode err =
                RemoveDeletedFrameText(ctx, &chain[i], restDeleted, !survivors.empty(), services);
            err != lc::kNoErr)
            return err;
    }
    if (survivors.empty())
        return DeleteStoryOfFrames(*ctx, storyId, services);

    std::vector<bool> prevChanged;
    if (lc::ErrCode err = RelinkSurvivors(ctx, &survivors, &prevChanged, services);
        err != lc::kNoErr)
        return err;
    bool marked = false;
    for (std::size_t i = 0; i < survivors.size(); ++i) {
        FrameInfo& f = survivors[i];
        if (f.HasText()) {
            // FIXME: a survivor on another page is reshaped once that page can be made current
            // (issue 19).
            if (!RefOnCurrentView(f.ref)) {
                *otherPage = true;
            } else if (lc::ErrCode err = ReshapeText(ctx, &f.ref); err != lc::kNoErr) {
                return err;
            }
        }
        if (prevChanged[i] && !marked) {
            marked = true;
            SEGMENT record;
            if (ReadFrameRecord(ctx, &f.ref, &record))
                if (lc::ErrCode err = MarkStoryBlockForRecompose(&record, ctx); err != lc::kNoErr)
                    return err;
        }
    }
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode RepairThreadsAfterDelete(PUBCONTEXT* ctx)
{
    PUBCONTEXT local = CurrentContext();
    if (!ctx)
        ctx = &local;
    ThreadServices services;
    if (lc::ErrCode err = GetThreadServices(&services); err != lc::kNoErr)
        return err;
    std::vector<std::int32_t> deleted;
    if (lc::ErrCode err = ClearMarksAndFindDeletedFrames(ctx, &deleted); err != lc::kNoErr)
        return err;
    std::vector<std::int32_t> done;
    bool otherPage = false;
    for (const std::int32_t key : deleted) {
        SEGREF ref{};
        if (std::find(done.begin(), done.end(), key) != done.end() ||
            FindSegByKey(key, &ref) != 0)
            continue;
        FrameInfo f;
        if (!ReadFrameAt(ctx, &ref, &f))
            continue;
        if (f.Threaded()) {
            if (lc::ErrCode err = RepairChain(ctx, f.ref, &done, services, &otherPage);
                err != lc::kNoErr)
                return err;
            continue;
        }
        done.push_back(key);
        if (!f.HasText())
            continue;
        SEGITER it;
        SEGMENT* seg = SegmentAtRef(&it, ctx, &f.ref);
        if (!seg)
            continue;
        lc::ErrCode err = DeleteTextFrameContent(ctx, seg);
        if (err == lc::kNoErr)
            err = MarkListDirty(CurSegList(&it));
        EndSegIter(&it);
        if (err == lc::kNoErr)
            err = DeleteStoryOfFrames(*ctx, f.storyId, services);
        if (err != lc::kNoErr)
            return err;
    }
    return otherPage ? lc::Fail(lc::kErrRefused) : lc::kNoErr;
}

// ---- Trailing blocks --------------------------------------------------------------------------

namespace {

// The keys of the entries of a story's block list from `first` on, and the list opened
// writable in *blocks (0 when the story or its list cannot be opened).
lc::ErrCode TrailingEntries(const PUBCONTEXT& ctx, std::int32_t storyId, std::int32_t first,
                            HSTORELIST* blocks, std::vector<std::int32_t>* ids)
{
    *blocks = 0;
    const HSTORELIST stories = OpenSized(ctx.store, ctx.storyListId, 0, kStoryRecordSize);
    if (!stories)
        return lc::Fail(lc::kErrRefused);
    ListCloser closer(stories);
    const std::int32_t at = FSIndexOfId(stories, storyId);
    std::uint8_t story[kStoryRecordSize];
    if (at < 0 || FSReadBytes(stories, at, 1, story) != lc::kNoErr)
        return lc::Fail(lc::kErrRefused);
    const auto listId = static_cast<std::int16_t>(lc::LoadLE16(story + kStoryBlockListAt));
    *blocks = OpenSized(ctx.store, listId, 1, kBlockEntrySize);
    if (!*blocks)
        return lc::Fail(lc::kErrRefused);
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(*blocks));
    for (std::int32_t i = std::max<std::int32_t>(first, 0); i < count; ++i)
        ids->push_back(FSIdAtIndex(*blocks, i));
    return lc::kNoErr;
}

// A counterpart going away takes its frame's content record with it, so that no frame keeps a
// content whose block is gone.
lc::ErrCode DropCounterpartFrameContent(PUBCONTEXT* ctx, HSTORELIST page, const SEGMENT& copy)
{
    SEGMENT* frame = LockTextBlockFrame(&copy, page);
    if (!frame)
        return lc::kNoErr;
    lc::ErrCode err = DeleteFrameContentRec(ctx, frame, false);
    if (err == lc::kNoErr)
        err = MarkListDirty(page);
    lc::IgnoreCode(FSReleaseElement(page), "the frame was marked");
    return err;
}

}  // namespace

lc::ErrCode RemoveTrailingBlocks(std::int32_t storyId, std::int32_t index, PUBCONTEXT* ctx)
{
    PUBCONTEXT local = CurrentContext();
    if (!ctx)
        ctx = &local;
    ThreadServices services;
    if (lc::ErrCode err = GetThreadServices(&services); err != lc::kNoErr)
        return err;
    HSTORELIST blocks = 0;
    std::vector<std::int32_t> ids;
    const std::int32_t first = index + 1;
    const lc::ErrCode found = TrailingEntries(*ctx, storyId, first, &blocks, &ids);
    ListCloser closeBlocks(blocks);
    if (found != lc::kNoErr)
        return found;
    if (ids.empty())
        return lc::kNoErr;
    const HSTORELIST page = OpenSized(ctx->store, ctx->pageListId, 1, sizeof(SEGMENT));
    if (!page)
        return lc::Fail(lc::kErrRefused);
    ListCloser closePage(page);
    bool removed = false;
    for (auto i = static_cast<std::int32_t>(FSGetListElementCount(page)) - 1; i >= 0; --i) {
        const SEGMENT* seg = reinterpret_cast<const SEGMENT*>(FSLockElement(page, i, 0));
        if (!seg)
            return FSIterStatus(page);
        const SEGMENT copy = *seg;
        lc::IgnoreCode(FSReleaseElement(page), "copied");
        if (GetSegKind(copy) != kSegKindText || copy.text.storyId != storyId ||
            std::find(ids.begin(), ids.end(), std::int32_t{copy.text.blockEntryId}) == ids.end())
            continue;
        services.tools->invalSegment(&copy);
        SEGMENT gone = copy;
        services.hyperlinks->deleteObjectHyperlink(&gone);
        if ((copy.flags & kSegCounterpart) != 0 && (copy.frameFlags & kFrameIsContent) != 0)
            if (lc::ErrCode err = DropCounterpartFrameContent(ctx, page, copy); err != lc::kNoErr)
                return err;
        if (lc::ErrCode err = FSChangeElements(page, 1, i, 1, 0, 0); err != lc::kNoErr)
            return err;
        removed = true;
    }
    if (lc::ErrCode err = FSChangeElements(blocks, 1, std::max<std::int32_t>(first, 0),
                                           static_cast<std::uint32_t>(ids.size()), 0, 0);
        err != lc::kNoErr)
        return err;
    if (removed)
        services.hyperlinks->resetHyperlinkPending();
    return lc::kNoErr;
}

// ---- Copied frames ----------------------------------------------------------------------------

bool MapRefKey(SEGREF* ref, const std::int32_t* oldKeys, const std::int32_t* newKeys,
               std::int32_t n)
{
    if (!ref)
        return false;
    if (!oldKeys || !newKeys) {
        *ref = kClearedSegRef;
        return true;
    }
    for (std::int32_t i = 0; i < n; ++i) {
        if (oldKeys[i] == ref->key) {
            ref->key = newKeys[i];
            return true;
        }
    }
    return false;
}

namespace {

bool IsCopiedThreadFrame(SEGMENT* seg, StorePredicate predicate)
{
    return (seg->frameFlags & kFrameIsFrame) != 0 && IsFrameShapeKind(GetSegKind(*seg)) &&
           IsThreaded(seg) && predicate(seg) != 0;
}

// The keys of the threaded frames of `list` the predicate accepts, in list order, into keys
// (null: only counted); *n their number.
lc::ErrCode CopiedFrameKeys(HSTORELIST list, StorePredicate predicate, std::int32_t* keys,
                            std::int32_t* n)
{
    *n = 0;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    for (std::int32_t i = 0; i < count; ++i) {
        auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(list, i, 0));
        if (!seg)
            return FSIterStatus(list);
        if (IsCopiedThreadFrame(seg, predicate)) {
            if (keys)
                keys[*n] = seg->key;
            ++*n;
        }
    }
    lc::IgnoreCode(FSReleaseElement(list), "read only");
    return lc::kNoErr;
}

// From the frame `key` of the source list along one side: the index in oldKeys of the first
// frame that was copied (the frame itself first), or -1 when the chain leaves the list or ends.
// At most as many steps as the list has objects, so a circle of links ends too.
std::int32_t NearestCopied(HSTORELIST source, std::int32_t key, bool next,
                           const std::int32_t* oldKeys, std::int32_t n)
{
    const auto limit = static_cast<std::int64_t>(FSGetListElementCount(source));
    for (std::int64_t step = 0; step <= limit; ++step) {
        const std::int32_t* hit = std::find(oldKeys, oldKeys + n, key);
        if (hit != oldKeys + n)
            return static_cast<std::int32_t>(hit - oldKeys);
        const std::int32_t at = FSIndexOfId(source, key);
        SEGMENT seg;
        if (at < 0 || FSReadBytes(source, at, 1, &seg) != lc::kNoErr)
            return -1;
        const SEGREF link = LinkOf(seg, next);
        if (!NamesFrame(link))
            return -1;
        key = link.key;
    }
    return -1;
}

}  // namespace

lc::ErrCode RemapCopiedThreadLinks(HSTORELIST copy, HSTORELIST source, StorePredicate predicate)
{
    if (!predicate || copy == source || FSGetListElementSize(copy) != sizeof(SEGMENT) ||
        FSGetListElementSize(source) != sizeof(SEGMENT))
        return lc::Fail(lc::kErrRefused);
    std::int32_t nSource = 0;
    std::int32_t nCopy = 0;
    if (lc::ErrCode err = CopiedFrameKeys(source, predicate, nullptr, &nSource); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = CopiedFrameKeys(copy, predicate, nullptr, &nCopy); err != lc::kNoErr)
        return err;
    if (nSource != nCopy)
        return lc::Fail(lc::kErrRefused);
    if (nSource == 0)
        return lc::kNoErr;
    const std::unique_ptr<std::int32_t[]> oldKeys(new (std::nothrow) std::int32_t[nSource]);
    const std::unique_ptr<std::int32_t[]> newKeys(new (std::nothrow) std::int32_t[nSource]);
    if (!oldKeys || !newKeys)
        return lc::Fail(lc::kErrNoMemory);
    if (lc::ErrCode err = CopiedFrameKeys(source, predicate, oldKeys.get(), &nSource);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = CopiedFrameKeys(copy, predicate, newKeys.get(), &nCopy);
        err != lc::kNoErr)
        return err;

    const std::int16_t copyId = FSGetListId(copy);
    for (std::int32_t i = 0; i < nCopy; ++i) {
        SEGMENT* seg = LockByKey(copy, newKeys[i]);
        if (!seg)
            return FSIterStatus(copy);
        for (const bool next : {false, true}) {
            SEGREF link = LinkOf(*seg, next);
            if (!NamesFrame(link))
                continue;
            const std::int32_t j = NearestCopied(source, link.key, next, oldKeys.get(), nSource);
            if (j < 0) {
                SetFrameLink(seg, nullptr, nullptr, next);
                continue;
            }
            link.key = oldKeys[j];
            MapRefKey(&link, oldKeys.get(), newKeys.get(), nSource);
            link.pos = SEGPOS{copyId, FSIndexOfId(copy, link.key), kRefStatePageList};
            SetFrameLink(seg, &link, nullptr, next);
        }
        if (lc::ErrCode err = MarkListDirty(copy); err != lc::kNoErr)
            return err;
    }
    lc::IgnoreCode(FSReleaseElement(copy), "marked");
    return lc::kNoErr;
}

// ---- Text flow into frames ------------------------------------------------------------------

namespace {

void SetupFrameComposeRecord(FrameComposeRecord* record, const ShortRect& box,
                             std::int32_t blockIndex, std::int16_t flag)
{
    record->width = static_cast<std::int16_t>(box.right - box.left);
    record->height = static_cast<std::int16_t>(box.bottom - box.top);
    record->position = ShortPoint(box.left, box.top);
    record->blockIndex = blockIndex;
    record->flag = flag;
}

}  // namespace

lc::ErrCode ComposeIntoFrameThread(FrameComposeRecord* record, SEGREF* frame, std::int16_t flag)
{
    if (!record || !frame)
        return lc::Fail(lc::kErrRefused);
    PUBCONTEXT ctx = CurrentContext();
    SEGREF ref = *frame;
    SEGMENT seg;
    if (!ReadFrameRecord(&ctx, &ref, &seg) || seg.contentKey != -1)
        return lc::Fail(lc::kErrRefused);
    ShortRect box{};
    if (HasStoredTransform(seg) || seg.transformRef == kImplicitTransform) {
        if (lc::ErrCode err = GetSegBaseBounds(SegXformContextOf(ctx), &seg, &box);
            err != lc::kNoErr)
            return err;
    } else if (!GetEmptyFrameInterior(&seg, &box)) {
        return lc::Fail(lc::kErrRefused);
    }
    CurrentPubChange change;
    change->flow.templateSeg.bounds = box;
    change->flow.pendingFrame = ref;
    SetupFrameComposeRecord(record, box, change->flow.pendingBlockIndex, flag);
    *frame = ref;
    return lc::kNoErr;
}

// ---- The thread tool and the text cursor ------------------------------------------------------

lc::ErrCode ThreadToolClick(SEGREF* frame, std::int16_t handle, std::int16_t* toolState)
{
    if (!frame || !toolState || (handle != kThreadHandleNext && handle != kThreadHandlePrev))
        return lc::Fail(lc::kErrRefused);
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    if (tools->toolState() == kToolStateThreadLinking)
        return CompleteThreadLink(frame, handle, toolState);
    PUBCONTEXT ctx = CurrentContext();
    FrameInfo f;
    SEGREF ref = *frame;
    if (!ReadFrameAt(&ctx, &ref, &f)) {
        *toolState = kToolStateThread;
        return lc::Fail(lc::kErrRefused);
    }
    const bool nextSide = handle == kThreadHandleNext;
    if (NamesFrame(nextSide ? f.next : f.prev)) {
        *toolState = kToolStateThread;
        return CutThreadAtFrame(frame, nextSide);
    }
    return StartThreadLink(frame, handle, toolState);
}

lc::ErrCode CompleteThreadLink(SEGREF* frame, std::int16_t handle, std::int16_t* toolState)
{
    if (!frame || !toolState)
        return lc::Fail(lc::kErrRefused);
    *toolState = kToolStateThread;
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    SEGREF pending = StoredLink(CurrentPub().flow.threadLinkSource);
    CurrentPubChange()->flow.threadLinkSource = kClearedSegRef;
    PUBCONTEXT ctx = CurrentContext();
    FrameInfo clicked;
    SEGREF ref = *frame;
    if (!ReadFrameAt(&ctx, &ref, &clicked))
        return RefuseLink(*shell, kThreadReasonNoEnd, false);
    const bool earlierClicked = handle == kThreadHandleNext;
    if (NamesFrame(earlierClicked ? clicked.next : clicked.prev))
        return RefuseLink(*shell, kThreadReasonLinked, false);
    SEGREF* later = earlierClicked ? &pending : &ref;
    SEGREF* earlier = earlierClicked ? &ref : &pending;
    if (lc::ErrCode err = CanThreadFrames(later, earlier, true, false); err != lc::kNoErr)
        return err;
    const lc::ErrCode err = ThreadFrames(later, earlier);
    *frame = ref;
    return err;
}

lc::ErrCode StartThreadLink(SEGREF* frame, std::int16_t handle, std::int16_t* toolState)
{
    if (!frame || !toolState)
        return lc::Fail(lc::kErrRefused);
    *toolState = kToolStateThread;
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    PUBCONTEXT ctx = CurrentContext();
    FrameInfo f;
    SEGREF ref = *frame;
    if (!ReadFrameAt(&ctx, &ref, &f))
        return lc::Fail(lc::kErrRefused);
    if (f.HasContent() && !f.HasText())
        return RefuseLink(*shell, kThreadReasonNotText, false);
    SEGREF source = ref;
    if (handle == kThreadHandleNext)
        source.pos.state = static_cast<std::uint16_t>(source.pos.state | kThreadLinkFromNext);
    CurrentPubChange()->flow.threadLinkSource = source;
    *frame = ref;
    *toolState = kToolStateThreadLinking;
    return lc::kNoErr;
}

std::int32_t GoToLinkedFrame(bool next, bool doIt, std::int16_t* toolState)
{
    PUBCONTEXT walk = PrivateContext(nullptr);
    SEGMENT selected{};
    int count = 0;
    SEGITER it;
    for (SEGMENT* seg = FirstSegment(&it, &walk, kWalkObjects | kWalkReadOnly, 0, 1); seg;
         seg = NextSegment(&it, 1)) {
        if ((seg->frameFlags & kFrameIsFrame) != 0 && IsSegmentSelected(*seg) && ++count == 1)
            selected = *seg;
    }
    if (count != 1)
        return -1;
    PUBCONTEXT ctx = CurrentContext();
    SEGREF link = LinkOf(selected, next);
    FrameInfo target;
    if (!NamesFrame(link) || !ReadFrameAt(&ctx, &link, &target))
        return -1;
    if (!doIt)
        return target.Key();
    const EditServices* edit = nullptr;
    if (!toolState || GetServices(&edit) != lc::kNoErr ||
        TurnToFramePage(&target.ref, &ctx) != lc::kNoErr)
        return -1;
    edit->deselectAll();
    edit->selectSegment(&target.ref, &ctx);
    *toolState = kToolStateThread;
    return target.Key();
}

lc::ErrCode MoveCursorToLinkedFrame(SEGREF* ref, bool forward)
{
    PUBCONTEXT ctx = CurrentContext();
    FrameInfo f;
    FrameInfo target;
    if (!ref)
        return lc::Fail(kErrNoLinkedFrame);
    SEGREF at = *ref;
    if (!ReadFrameAt(&ctx, &at, &f))
        return lc::Fail(kErrNoLinkedFrame);
    SEGREF link = forward ? f.next : f.prev;
    if (!NamesFrame(link) || !ReadFrameAt(&ctx, &link, &target))
        return lc::Fail(kErrNoLinkedFrame);
    std::int32_t pageA = 0;
    std::int32_t masterA = 0;
    std::int32_t pageB = 0;
    std::int32_t masterB = 0;
    if (GetSegPageId(&f.ref, &pageA, &masterA) != 0 ||
        GetSegPageId(&target.ref, &pageB, &masterB) != 0 || masterA != masterB ||
        (masterA != 0 && pageA != pageB))
        return lc::Fail(kErrNoLinkedFrame);
    if (lc::ErrCode err = TurnToFramePage(&target.ref, &ctx); err != lc::kNoErr)
        return err;
    *ref = target.ref;
    return lc::kNoErr;
}

// ---- Counterparts -----------------------------------------------------------------------------

namespace {

bool& SuspendedFlag()
{
    static bool suspended = false;
    return suspended;
}

bool IsTextContent(const SEGMENT& text)
{
    return GetSegKind(text) == kSegKindText && (text.frameFlags & kFrameIsContent) != 0 &&
           (text.flags & kSegCounterpart) == 0;
}

// Writes the text block's 256 bytes over the record, keeping the record's key.
void CopyBodyKeepingKey(SEGMENT* target, const SEGMENT& text)
{
    const std::int32_t key = target->key;
    std::memcpy(target, &text, kSegmentCopyBody);
    target->key = key;
}

}  // namespace

void SetCounterpartsSuspended(bool suspended)
{
    SuspendedFlag() = suspended;
}

bool CounterpartsSuspended()
{
    return SuspendedFlag();
}

SEGMENT* LockSegCounterpart(const SEGMENT* text, HSTORELIST list)
{
    if (!text || CounterpartsSuspended() || GetSegKind(*text) != kSegKindText)
        return nullptr;
    const std::int16_t listId = text->text.counterpartListId;
    if (listId == -1 || listId != FSGetListId(list))
        return nullptr;
    return LockByKey(list, text->text.counterpartKey);
}

SEGMENT* EnsureSegCounterpart(SEGMENT* text, HSTORELIST list)
{
    if (!text || CounterpartsSuspended())
        return nullptr;
    if (text->text.counterpartListId == -1 && CreateSegCounterpart(text, nullptr) != lc::kNoErr)
        return nullptr;
    return LockSegCounterpart(text, list);
}

lc::ErrCode CreateSegCounterpart(SEGMENT* text, PUBCONTEXT* ctx)
{
    if (!text)
        return lc::Fail(lc::kErrRefused);
    if (CounterpartsSuspended())
        return lc::kNoErr;
    if (!IsTextContent(*text))
        return lc::Fail(lc::kErrRefused);
    const PUBCONTEXT local = CurrentContext();
    const PUBCONTEXT& c = ctx ? *ctx : local;
    const HSTORELIST page = OpenSized(c.store, c.pageListId, 1, sizeof(SEGMENT));
    if (!page)
        return lc::Fail(lc::kErrRefused);
    ListCloser closer(page);
    ReassignSegPage(text, nullptr);
    std::uint8_t* element = nullptr;
    if (lc::ErrCode err = FSInsertElements(page, -2, 1, 1, &element); err != lc::kNoErr)
        return err;
    auto* counterpart = reinterpret_cast<SEGMENT*>(element);
    CopyBodyKeepingKey(counterpart, *text);
    counterpart->flags = static_cast<std::uint16_t>(counterpart->flags | kSegCounterpart);
    counterpart->frameFlags = static_cast<std::uint16_t>(counterpart->frameFlags | kFrameIsContent);
    counterpart->text.counterpartListId = c.contentListId;
    counterpart->text.counterpartKey = text->key;
    const std::int32_t key = counterpart->key;
    if (lc::ErrCode err = MarkListDirty(page); err != lc::kNoErr)
        return err;
    text->text.counterpartListId = c.pageListId;
    text->text.counterpartKey = key;
    return lc::kNoErr;
}

lc::ErrCode SyncSegCounterpart(SEGMENT* text, HSTORELIST list, bool reassign)
{
    if (!text)
        return lc::Fail(lc::kErrRefused);
    if (CounterpartsSuspended())
        return lc::kNoErr;
    if (reassign)
        ReassignSegPage(text, nullptr);
    SEGMENT* counterpart = EnsureSegCounterpart(text, list);
    if (!counterpart)
        return lc::Fail(lc::kErrRefused);
    // The counterpart keeps its own bytes 32-71 (its story fields and its link) except the
    // option bytes 40 and 41 and the inline list id at 46.
    const SEGMENT own = *counterpart;
    CopyBodyKeepingKey(counterpart, *text);
    auto* bytes = reinterpret_cast<std::uint8_t*>(counterpart);
    const auto* ownBytes = reinterpret_cast<const std::uint8_t*>(&own);
    const auto* textBytes = reinterpret_cast<const std::uint8_t*>(text);
    std::memcpy(bytes + 32, ownBytes + 32, 40);
    std::memcpy(bytes + 40, textBytes + 40, 2);
    std::memcpy(bytes + 46, textBytes + 46, 2);
    counterpart->flags = static_cast<std::uint16_t>(counterpart->flags | kSegCounterpart);
    counterpart->frameFlags = static_cast<std::uint16_t>(counterpart->frameFlags | kFrameIsContent);
    counterpart->text.counterpartListId = CurrentPub().settings.frameContentListId;
    counterpart->text.counterpartKey = text->key;
    if (text->transformRef == kImplicitTransform)
        counterpart->transformRef = kImplicitTransform;
    return MarkListDirty(list);
}

lc::ErrCode CopySegToCounterpart(const SEGMENT* text, HSTORELIST list)
{
    if (!text)
        return lc::Fail(lc::kErrRefused);
    if (CounterpartsSuspended())
        return lc::kNoErr;
    SEGMENT* counterpart = LockSegCounterpart(text, list);
    if (!counterpart)
        return lc::Fail(lc::kErrRefused);
    const SEGMENT own = *counterpart;
    CopyBodyKeepingKey(counterpart, *text);
    counterpart->flags =
        static_cast<std::uint16_t>((counterpart->flags & ~kSegCounterpart) |
                                   (own.flags & kSegCounterpart));
    counterpart->text.counterpartListId = own.text.counterpartListId;
    counterpart->text.counterpartKey = own.text.counterpartKey;
    counterpart->frameFlags =
        static_cast<std::uint16_t>(counterpart->frameFlags & ~kFrameIsContent);
    return MarkListDirty(list);
}

SEGMENT* LockTextBlockFrame(const SEGMENT* counterpart, HSTORELIST list)
{
    if (!counterpart || CounterpartsSuspended() || GetSegKind(*counterpart) != kSegKindText ||
        counterpart->text.counterpartListId == -1)
        return nullptr;
    SEGMENT content;
    if (!ReadSegByKey(CurrentPub().store, counterpart->text.counterpartListId,
                      counterpart->text.counterpartKey, &content) ||
        content.frameKey == -1)
        return nullptr;
    SEGMENT* frame = LockByKey(list, content.frameKey);
    if (frame && (frame->frameFlags & kFrameIsFrame) == 0) {
        lc::IgnoreCode(FSReleaseElement(list), "not a frame: nothing is answered");
        return nullptr;
    }
    return frame;
}

lc::ErrCode SetCounterpartTextVertical(const SEGMENT* content, bool vertical)
{
    if (!content || CounterpartsSuspended() || GetSegKind(*content) != kSegKindText ||
        content->text.counterpartListId == -1)
        return lc::kNoErr;
    const HSTORELIST list = OpenSized(CurrentPub().store, content->text.counterpartListId, 1,
                                      sizeof(SEGMENT));
    if (!list)
        return lc::kNoErr;
    ListCloser closer(list);
    SEGMENT* counterpart = LockByKey(list, content->text.counterpartKey);
    if (!counterpart)
        return lc::kNoErr;
    if (vertical)
        counterpart->flags2 = static_cast<std::uint16_t>(counterpart->flags2 | kSeg2VerticalText);
    else
        counterpart->flags2 = static_cast<std::uint16_t>(counterpart->flags2 & ~kSeg2VerticalText);
    counterpart->flags = static_cast<std::uint16_t>(counterpart->flags | kSegRecompose);
    return MarkListDirty(list);
}

lc::ErrCode DeleteTextFrameContent(PUBCONTEXT* ctx, SEGMENT* frame)
{
    if (!frame)
        return lc::Fail(lc::kErrRefused);
    PUBCONTEXT local = CurrentContext();
    if (!ctx)
        ctx = &local;
    SEGMENT content;
    if (!ReadTextContent(*ctx, *frame, &content))
        return lc::Fail(lc::kErrRefused);
    const StoryServices* stories = nullptr;
    if (lc::ErrCode err = GetServices(&stories); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = stories->removeBlockEntry(ctx->store, content.text.storyId,
                                                    content.text.blockEntryId);
        err != lc::kNoErr)
        return err;
    return DeleteFrameContentRec(ctx, frame, true);
}
