/*
 * Selects, deselects, deletes, restores and purges the objects of the current page by walking its
 * lists and changing flag bits in each record. A selection lives in those bits, in the page's
 * flags and in the low bit of the tool state, so the entry points keep the three in step. A delete
 * first only flags records as deleted; undo clears the flag, and the purge that takes the records
 * out runs at the next commit, or at once when the delete cannot be undone by flags alone. Changed
 * records must be marked dirty while the walk still stands on them, and work that needs its own
 * walk or lock waits until the walk's scope has closed.
 */
#include "edit/Select.h"

#include "platform/plugmgr/EventDispatch.h"
#include "store/FrameContent.h"
#include "store/FrameMaintenance.h"
#include "store/Groups.h"
#include "store/Layers.h"
#include "store/LayoutEvent.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/SaveClose.h"
#include "store/Scopes.h"
#include "store/Threads.h"
#include "store/services/ColorServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/PluginServices.h"
#include "store/services/StoryServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"
#include "tools/ToolHandlers.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"
#include "view/ViewTransform.h"
#include "store/services/EditServices.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The two bits are cleared together on a deselect but tested apart: the first says the object is
// selected, the second that its handles are on screen.
constexpr std::uint16_t kSelectionBits = kSegSelected | kSegHandlesShown;
constexpr std::uint16_t kSelectedMember = kSeg2GroupMember | kSeg2GroupSelected;
// Every object, group record and frame content of the page.
constexpr std::uint16_t kWalkAll = kWalkObjects | kWalkGroups | kWalkFrameContent;

void Send(std::int32_t event, void* data = nullptr)
{
    lc::IgnoreCode(static_cast<lc::ErrCode>(LCSetupAndDispatchEvent(event, data)),
                   "these events only tell the plug-ins");
}

// The event carries the object's position as well as its key, so it must be sent while the
// iterator still stands on the record.
void SendObjectEvent(std::int16_t code, SEGITER* it, const SEGMENT& seg)
{
    GroupSelectionEvent data{code, SEGPOS{-1, -1, 0}, seg.key};
    GetSegIterPos(it, &data.pos);
    Send(kEventObjectDeleted, &data);
}

bool InFrame(const SEGMENT& seg)
{
    return seg.frameKey != -1;
}
bool IsSelectedMember(const SEGMENT& seg)
{
    // Both bits are needed: a group member without the selected bit, or that bit left on an object
    // outside a group, does not count.
    return (seg.flags2 & kSelectedMember) == kSelectedMember;
}
bool MarkedWithFrame(const SEGMENT& seg)
{
    return InFrame(seg) && (seg.frameFlags & kFrameHolderSelected) != 0;
}
// Word 40 of a group record: header or end record.
std::uint16_t GroupRole(const SEGMENT& seg)
{
    // Put together from single bytes, low byte first: bytes 0x34 and 0x12 give 0x1234. This way
    // the word needs no alignment inside the packed record.
    return static_cast<std::uint16_t>(seg.kindBytes[40 - kSegKindPartOffset] |
                                      (seg.kindBytes[41 - kSegKindPartOffset] << 8));
}
bool IsGroupHeader(const SEGMENT& seg)
{
    return GetSegKind(seg) == kSegKindGroup && GroupRole(seg) == kGroupHeaderWord;
}
bool IsGroupEnd(const SEGMENT& seg)
{
    return GetSegKind(seg) == kSegKindGroup && GroupRole(seg) == kGroupEndWord;
}
bool IsMasking(const SEGMENT& seg)
{
    // Judged from the record alone. Whether other objects name this one as their mask is left to
    // InvalMasked, which may find none.
    const std::uint8_t kind = GetSegKind(seg);
    return (kind == kSegKindBox || kind == kSegKindEllipse || kind == kSegKindPolygon) &&
           (seg.flags & kSegNoFraming) == 0;
}

// Shown, not deleted, not selected; a non-printing object only while those are shown.
bool Selectable(const SEGMENT& seg)
{
    // An object already selected fails here, so a second pass of SelectWhere neither redraws it
    // nor counts it as newly selected.
    if ((seg.flags & kSegShown) == 0 || (seg.flags & (kSegDeleted | kSegSelected)) != 0)
        return false;
    if ((seg.flags2 & kSeg2NonPrinting) != 0 &&
        (CurrentPub().settings.options916 & kViewNonPrintingShown) == 0)
        return false;
    return true;
}

// The layer test, cached while consecutive objects share a key.
class LayerTest {
public:
    bool Editable(std::int32_t key)
    {
        // The m_known test makes the first call ask the store even when its key is -1, the value
        // m_key starts with.
        if (key != m_key || !m_known) {
            m_key = key;
            m_known = true;
            m_editable = IsLayerEditable(key) != 0;
        }
        return m_editable;
    }

private:
    std::int32_t m_key = -1;
    bool m_known = false;
    bool m_editable = false;
};

void SetPageFlags(std::uint16_t set, std::uint16_t clear)
{
    CurrentPubChange change;
    // The clear mask is applied last, so a bit named in both `set` and `clear` ends up clear.
    change->page.flags = static_cast<std::uint16_t>((change->page.flags | set) & ~clear);
}

struct Tables {
    const ToolsServices* tools = nullptr;
    const ViewServices* view = nullptr;
    const PluginServices* plugins = nullptr;
};
// Stops at the first table that cannot be had, leaving the later pointers null; callers must give
// up on an error before they use any of them.
lc::ErrCode GetTables(Tables* t)
{
    if (lc::ErrCode err = GetServices(&t->tools); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = GetServices(&t->view); err != lc::kNoErr)
        return err;
    return GetServices(&t->plugins);
}

// The window's drawing context for the length of an operation.
class WindowDC {
public:
    // Push and pop are tied to the object's life, so each early return in the callers still pops.
    // Copying is deleted because a second destructor would pop twice.
    explicit WindowDC(const ViewServices* view) : m_view(view) { m_view->pushWindowDC(); }
    ~WindowDC() { m_view->popWindowDC(); }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;

private:
    const ViewServices* m_view;
};

// Works like WindowDC: the resume comes with the end of the scope, whichever return is taken.
class RecordingSuspended {
public:
    explicit RecordingSuspended(const PluginServices* p) : m_p(p) { m_p->suspendScriptRecording(); }
    ~RecordingSuspended() { m_p->resumeScriptRecording(); }
    RecordingSuspended(const RecordingSuspended&) = delete;
    RecordingSuspended& operator=(const RecordingSuspended&) = delete;

private:
    const PluginServices* m_p;
};

// The object tools: pointer to hand (6-29).
bool IsObjectToolState(std::int16_t state)
{
    return state >= 6 && state <= 29;
}

// The low bit is the acting form: 6 becomes 7 and back again. The range 6 to 29 starts even and
// ends odd, so setting or clearing the bit never leaves it, and states outside it are left alone.
void SetToolActing(std::int16_t* toolState, bool acting)
{
    if (!IsObjectToolState(*toolState))
        return;
    *toolState = static_cast<std::int16_t>(acting ? (*toolState | 1) : (*toolState & ~1));
}

// The members of a group marked selected through it (the select-all and marquee case).
void MakeSelectedMember(SEGMENT* seg, const ToolsServices& tools, HSTORELIST list)
{
    // A member shows no handles of its own while it is selected through its group, so drawn ones
    // are taken off before the bit that records them is cleared.
    if ((seg->flags & kSegHandlesShown) != 0)
        tools.drawSegHandles(seg, 0);
    seg->flags = static_cast<std::uint16_t>(seg->flags & ~kSelectionBits);
    seg->flags2 |= kSeg2GroupSelected;
    // A frame's content follows its frame, as the walk in SelectWhere asks only for objects and
    // group records and does not reach the content itself.
    if ((seg->frameFlags & kFrameIsFrame) != 0)
        lc::IgnoreCode(MarkFrameContentSel(seg, list), "the content keeps its own bits");
}

}  // namespace

namespace {

// One walk of the page's objects and group records that selects every selectable object on
// an editable layer that `take` accepts (counterparts and group members by themselves never):
// a group is taken through its header, and the members after it are marked selected through
// it, up to its end record. Select all and the marquee share it; the tool state goes to its
// acting form and the plug-ins hear of it when something was selected.
template <typename Take>
lc::ErrCode SelectWhere(std::int16_t* toolState, Take take)
{
    Tables t;
    if (lc::ErrCode err = GetTables(&t); err != lc::kNoErr)
        return err;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // An empty page is no error: nothing is selected and the tool state stays as it is.
    if (ctx.pageObjects == 0 || FSGetListElementCount(ctx.pageObjects) == 0)
        return lc::kNoErr;
    RecordingSuspended recording(t.plugins);
    WindowDC dc(t.view);
    // Brought up to date before the walk, because the marquee's test reads the bounds in the
    // group's header record.
    lc::IgnoreCode(UpdateGroupBounds(&ctx, 0, nullptr), "stale group bounds only select wrong");
    LayerTest layers;
    bool any = false;
    // Key of the group whose members are being passed, -1 for none. With header key 12 taken, the
    // following records with groupKey 12 are marked through it until the end record sets this back
    // to -1.
    std::int32_t openGroup = -1;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    {
        SegWalkEnder scope(&it);
        for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects | kWalkGroups, 0, 1); seg;
             seg = NextSegment(&it, 1)) {
            if (IsCounterpartRecord(*seg) || !layers.Editable(seg->layerKey))
                continue;
            // Members of a taken group are not put to `take`: once the header is accepted they
            // follow it, even where a marquee misses their own bounds.
            if (openGroup != -1 && seg->groupKey == openGroup) {
                if (IsGroupEnd(*seg)) {
                    seg->flags2 |= kSelectedMember;
                    openGroup = -1;
                } else if ((seg->flags & kSegDeleted) == 0) {
                    MakeSelectedMember(seg, *t.tools, ctx.frameContents);
                }
                DirtyCurSegment(&it);
                continue;
            }
            // Records of a group whose header was not taken end up here, so a member is not picked
            // without its group.
            if (IsGroupEnd(*seg) || ((seg->flags2 & kSeg2GroupMember) != 0 && !IsGroupHeader(*seg)))
                continue;
            if (!Selectable(*seg) || !take(static_cast<const SEGMENT&>(*seg)))
                continue;
            // Select all also takes objects that lack this bit; setting it lets a later marquee
            // take them too, since SelectInRect asks for it.
            seg->flags |= kSegMarqueeSelectable;
            SelectSegment(seg, ctx.frameContents);
            DirtyCurSegment(&it);
            any = true;
            if (IsGroupHeader(*seg))
                openGroup = seg->key;
        }
        if (it.error != lc::kNoErr)
            return it.error;
    }
    // Reached after the walk's scope has closed, so the plug-ins hear of the selection when no
    // record is in use here. Without a new selection neither the tool state nor the plug-ins are
    // touched.
    if (any) {
        SetToolActing(toolState, true);
        Send(kEventSelected);
    }
    return lc::kNoErr;
}

}  // namespace

// Changes the record in place but does not mark it dirty; the caller has to do that with its own
// iterator. Text inside a frame is refused, as are counterparts.
void SelectSegment(SEGMENT* seg, HSTORELIST list)
{
    if (!seg || IsCounterpartRecord(*seg) || (InFrame(*seg) && GetSegKind(*seg) == kSegKindText))
        return;
    const ToolsServices* tools = nullptr;
    // Fetched before any bit changes, so a missing table leaves the object unselected rather than
    // selected without handles.
    if (GetServices(&tools) != lc::kNoErr)
        return;
    seg->flags |= kSegSelected;
    // The bit tells whether handles are already on screen, so selecting an object twice draws them
    // once.
    if ((seg->flags & kSegHandlesShown) == 0) {
        seg->flags |= kSegHandlesShown;
        tools->drawSegHandles(seg, 1);
    }
    // The framed bit is only added here. It goes when DeselectSegments empties the selection or
    // when a delete turns down a framed object.
    SetPageFlags(static_cast<std::uint16_t>(kPageHasSelection |
                                            (InFrame(*seg) ? kPageSelectionFramed : 0)),
                 0);
    if ((seg->frameFlags & kFrameIsFrame) != 0 && seg->contentKey != -1)
        lc::IgnoreCode(MarkFrameContentSel(seg, list), "the content keeps its own bits");
}

namespace {

// Where the entry `blockId` of story `storyId` stands when the story has other blocks and the
// entry holds nothing (no characters, no line runs): *atEnd true for the first or last entry.
bool IsEmptyBlockOfSeveral(PUBCONTEXT* ctx, std::int32_t storyId, std::int32_t blockId,
                           bool* atEnd)
{
    // A story that cannot be read answers false like one with a single block, so callers treat
    // doubt as a reason to keep the block.
    std::vector<StoryBlockEntryInfo> entries;
    if (ReadStoryBlockEntries(ctx, storyId, &entries, nullptr) != lc::kNoErr ||
        entries.size() < 2)
        return false;
    std::size_t at = 0;
    while (at < entries.size() && entries[at].id != blockId)
        ++at;
    // A block id that is not among the entries counts as not empty. Of three entries, those at 0
    // and 2 set *atEnd and the one at 1 does not.
    if (at == entries.size() || entries[at].charCount != 0 || entries[at].thirdWord != 0)
        return false;
    *atEnd = at == 0 || at + 1 == entries.size();
    return true;
}

// Removes the text block `seg` when its story has other blocks and its own entry holds nothing
// (no characters, no line runs): the entry goes first, so that a store failure leaves the block
// as it was, then a hyperlink on it, and the record becomes a deleted record of kind 0. True in
// *removedEnd when the entry was the story's first or last.
void RemoveEmptyTextBlock(SEGMENT* seg, bool* removedEnd)
{
    // A frame's text goes with its frame's content record (RemoveEmptyFrameText).
    if (GetSegKind(*seg) != kSegKindText || (seg->flags & kSegDeleted) != 0 || InFrame(*seg))
        return;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    const std::int32_t storyId = seg->text.storyId;
    const std::int32_t blockId = seg->text.blockEntryId;
    bool atEnd = false;
    if (!IsEmptyBlockOfSeveral(&ctx, storyId, blockId, &atEnd))
        return;
    const StoryServices* stories = nullptr;
    const HyperlinkServices* links = nullptr;
    // The order of these tests matters: both tables are at hand before removeBlockEntry changes
    // the story, so a missing one cannot leave the entry gone and the block still on the page.
    if (GetServices(&stories) != lc::kNoErr || GetServices(&links) != lc::kNoErr ||
        stories->removeBlockEntry(ctx.store, storyId, blockId) != lc::kNoErr)
        return;
    if (removedEnd && atEnd)
        *removedEnd = true;
    // Asked, and the link deleted, while the record still has its kind and flags; the answer is
    // kept because the pending reset comes after the record is settled.
    const bool linked = links->hasHyperlink(seg);
    if (linked)
        links->deleteObjectHyperlink(seg);
    seg->flags = static_cast<std::uint16_t>((seg->flags | kSegDeleted) &
                                            ~(kSegShown | kSegMarqueeSelectable));
    // Kind none keeps the block out of a later undo: UndeleteSegments passes over deleted records
    // of that kind, which would otherwise return without their story entry.
    SetSegKind(seg, kSegKindNone);
    if (linked)
        links->resetHyperlinkPending();
}

// A copy of the frame content record `key` of the current publication.
bool ReadContentCopy(const PUBCONTEXT& ctx, std::int32_t key, SEGMENT* out)
{
    // A list handle of zero and a key that is not found both end as a null pointer and a false
    // answer, with *out untouched.
    const std::int32_t at = ctx.frameContents == 0 ? -1 : FSIndexOfId(ctx.frameContents, key);
    auto* seg = at < 0 ? nullptr
                       : reinterpret_cast<SEGMENT*>(FSLockElement(ctx.frameContents, at, 0));
    if (!seg)
        return false;
    *out = *seg;
    // Unlocked before returning, so callers may delete or change content records while they hold
    // the copy.
    lc::IgnoreCode(UnlockListRecord(ctx.frameContents), "read into a copy");
    return true;
}

// The text of the frame `frame` when it is an empty block of a story of several: its entry
// leaves the story (a store failure keeps everything as it was) and the frame's key goes into
// *emptied, whose content records RemoveEmptyFrameText drops once the walk has let go of the
// page list.
void RemoveEmptyFrameTextEntry(const SEGMENT& frame, bool* removedEnd,
                               std::vector<std::int32_t>* emptied)
{
    // Without a list to note the frame in, nothing is done at all, since the entry would leave the
    // story and nobody would drop the content record.
    if (!emptied || (frame.frameFlags & kFrameIsFrame) == 0 || frame.contentKey == -1)
        return;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGMENT content{};
    if (!ReadContentCopy(ctx, frame.contentKey, &content))
        return;
    if (GetSegKind(content) != kSegKindText || (content.flags & kSegDeleted) != 0)
        return;
    bool atEnd = false;
    const StoryServices* stories = nullptr;
    // As with a block on the page, the entry is removed by the last test of the chain, after
    // everything that could still refuse.
    if (!IsEmptyBlockOfSeveral(&ctx, content.text.storyId, content.text.blockEntryId, &atEnd) ||
        GetServices(&stories) != lc::kNoErr ||
        stories->removeBlockEntry(ctx.store, content.text.storyId, content.text.blockEntryId) !=
            lc::kNoErr)
        return;
    if (removedEnd && atEnd)
        *removedEnd = true;
    // Only the key is kept, because the frame's record is in use by the caller's walk and its
    // address may not be relied on later.
    emptied->push_back(std::int32_t{frame.key});
}

}  // namespace

// The frames of `emptied` (keys in the current page's list) lose their content records and the
// counterparts of their text (DeleteFrameContentRec), a hyperlink on the text first; each is
// redrawn empty.
void RemoveEmptyFrameText(const std::vector<std::int32_t>& emptied)
{
    // Must run after the walk that filled `emptied` has closed, since it locks page records
    // itself. DeselectByClick and DeselectSegments both call it right after that scope.
    if (emptied.empty())
        return;
    const ToolsServices* tools = nullptr;
    const HyperlinkServices* links = nullptr;
    if (GetServices(&tools) != lc::kNoErr || GetServices(&links) != lc::kNoErr)
        return;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    bool anyLinked = false;
    for (const std::int32_t key : emptied) {
        // The key is looked up afresh for each frame, and one no longer in the page's list is
        // skipped.
        const std::int32_t at = FSIndexOfId(ctx.pageObjects, key);
        if (at < 0)
            continue;
        auto* frame = reinterpret_cast<SEGMENT*>(FSLockElement(ctx.pageObjects, at, 0));
        if (!frame)
            continue;
        SEGMENT content{};
        // The link goes while the content can still be read; DeleteFrameContentRec takes the
        // record away.
        if (ReadContentCopy(ctx, frame->contentKey, &content) && links->hasHyperlink(&content)) {
            links->deleteObjectHyperlink(&content);
            anyLinked = true;
        }
        lc::ErrCode err = DeleteFrameContentRec(&ctx, frame, true);
        if (err == lc::kNoErr)
            err = MarkListDirty(ctx.pageObjects);
        // Copied before the release, because the redraw needs the frame and the locked pointer
        // must not be used once the element is let go.
        const SEGMENT shown = *frame;
        lc::IgnoreCode(FSReleaseElement(ctx.pageObjects), "written");
        if (err == lc::kNoErr)
            tools->invalSegment(&shown);
        else
            lc::IgnoreCode(lc::Fail(err), "the frame keeps a content its story lost");
    }
    // Done once for the whole batch, and only when a link was really deleted.
    if (anyLinked)
        links->resetHyperlinkPending();
}

// Accepts objects that are not selected themselves, such as members selected through a group or
// content marked with its frame. The caller marks the record dirty, clears kSeg2GroupSelected and
// sets the page flags. `removedEnd` is only ever set to true, so it must start false and can
// gather over many calls.
void DeselectSegment(SEGMENT* seg, HSTORELIST list, bool* removedEnd,
                     std::vector<std::int32_t>* emptiedFrames)
{
    if (!seg || IsCounterpartRecord(*seg))
        return;
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) != lc::kNoErr)
        return;
    // The event goes out before the bits change, and only for an object selected in its own right.
    if ((seg->flags & kSegSelected) != 0)
        Send(kEventBeforeDeselect);
    if ((seg->flags & kSegHandlesShown) != 0)
        tools->drawSegHandles(seg, 0);
    seg->flags = static_cast<std::uint16_t>(seg->flags & ~kSelectionBits);
    if ((seg->frameFlags & kFrameIsFrame) != 0 && seg->contentKey != -1)
        lc::IgnoreCode(UnmarkFrameContent(seg, list), "the content keeps its own bits");
    // Comes after the handles and selection bits are gone, because an empty text block may become
    // a deleted record of kind none here.
    RemoveEmptyTextBlock(seg, removedEnd);
    RemoveEmptyFrameTextEntry(*seg, removedEnd, emptiedFrames);
}

void UpdateTextBlockThreadMarks(SEGMENT* seg, const std::vector<StoryBlockEntryInfo>& entries,
                                std::int32_t storyChars, bool* changed)
{
    if (changed)
        *changed = false;
    if (!seg)
        return;
    // The entries must belong to this block's story; a block id not found among them leaves the
    // marks alone and *changed false.
    const std::int32_t blockId = seg->text.blockEntryId;
    std::size_t at = 0;
    while (at < entries.size() && entries[at].id != blockId)
        ++at;
    if (at == entries.size())
        return;
    const std::uint8_t first = at == 0 ? 1 : 0;
    // The end mark is 3 when another block follows. For the last block it is 2 when the entries
    // hold all of the story's characters and 4 when some are left over: entries of 100 and 50 give
    // 2 for 150 characters and 4 for 180.
    std::uint8_t end = 3;
    if (at + 1 == entries.size()) {
        std::int32_t placed = 0;
        for (const StoryBlockEntryInfo& e : entries)
            placed += e.charCount;
        end = placed >= storyChars ? 2 : 4;
    }
    // Equal marks return early, which spares the redraw and keeps the caller from dirtying the
    // record.
    if (seg->text.option40 == first && seg->text.option41 == end)
        return;
    const ToolsServices* tools = nullptr;
    const bool redraw = (seg->flags & kSegHandlesShown) != 0 && GetServices(&tools) == lc::kNoErr;
    // The handles are taken off with the old marks in the record and drawn again with the new
    // ones. If the tools are missing, the marks still change and only the redraw is left out.
    if (redraw)
        tools->drawSegHandles(seg, 0);
    seg->text.option40 = first;
    seg->text.option41 = end;
    if (redraw)
        tools->drawSegHandles(seg, 1);
    if (changed)
        *changed = true;
}

lc::ErrCode RefreshTextBlockThreadMarks()
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0)
        return lc::kNoErr;
    // A story's read result is kept with its error, so a story that fails is tried once and its
    // blocks are passed over while the others are still brought up to date.
    struct Story {
        std::int32_t id;
        lc::ErrCode err;
        std::int32_t chars;
        std::vector<StoryBlockEntryInfo> entries;
    };
    std::vector<Story> stories;   // read once each
    lc::ErrCode first = lc::kNoErr;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder scope(&it);
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects, 0, 1); seg;
         seg = NextSegment(&it, 1)) {
        if (GetSegKind(*seg) != kSegKindText || (seg->flags & kSegDeleted) != 0)
            continue;
        const std::int32_t storyId = seg->text.storyId;
        auto story = stories.begin();
        while (story != stories.end() && story->id != storyId)
            ++story;
        if (story == stories.end()) {
            Story read{storyId, lc::kNoErr, 0, {}};
            read.err = ReadStoryBlockEntries(&ctx, storyId, &read.entries, &read.chars);
            stories.push_back(std::move(read));
            // Taken again because push_back may move the vector's elements, which would leave the
            // old iterator pointing nowhere.
            story = stories.end() - 1;
            if (first == lc::kNoErr)
                first = story->err;
        }
        if (story->err != lc::kNoErr)
            continue;
        bool changed = false;
        UpdateTextBlockThreadMarks(seg, story->entries, story->chars, &changed);
        if (changed)
            DirtyCurSegment(&it);
    }
    // An error of the walk itself outranks a story that could not be read, as the walk's error may
    // mean that blocks were missed.
    return it.error != lc::kNoErr ? it.error : first;
}

bool SingleCroppableSelected()
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0)
        return false;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder scope(&it);
    int selected = 0;
    bool croppable = false;
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkAll | kWalkInline | kWalkReadOnly, 0, 1);
         seg; seg = NextSegment(&it, 1)) {
        if ((seg->flags & kSegDeleted) != 0 || !IsSegmentSelected(*seg))
            continue;
        // The second selected object settles the answer, and the walk's scope closes on this
        // return as on the others.
        if (++selected > 1)
            return false;
        // Text, lines, boxes, ellipses and polygons cannot be cropped; each other kind counts as
        // croppable.
        switch (GetSegKind(*seg)) {
        case kSegKindText: case kSegKindLine: case kSegKindBox: case kSegKindEllipse:
        case kSegKindPolygon: croppable = false; break;
        default: croppable = true; break;
        }
    }
    return selected == 1 && croppable;
}

// Answers from the records rather than from the page flag, so the deselect routines can use it to
// decide what that flag should become.
bool AnySegmentSelected()
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0)
        return false;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder scope(&it);
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkAll | kWalkInline | kWalkReadOnly, 0, 1);
         seg; seg = NextSegment(&it, 1))
        if ((seg->flags & kSegDeleted) == 0 && IsSegmentSelected(*seg))
            return true;
    return false;
}

lc::ErrCode SelectAllSegments(std::int16_t* toolState, std::int32_t layer)
{
    // Outside the object tools this does nothing and answers success, so callers need not test the
    // tool first.
    if (!toolState || !IsObjectToolState(*toolState))
        return lc::kNoErr;
    // Layer -1 takes objects of all layers. With a key given, a group is judged by its header's
    // layer alone, since SelectWhere does not ask about the members.
    return SelectWhere(toolState, [layer](const SEGMENT& seg) {
        return layer == -1 || seg.layerKey == layer;
    });
}

// Finds groups and read-only records too, but not frame contents or in-line objects. *out is
// written only when the answer is true.
bool PagePosOfKey(std::int32_t key, SEGPOS* out)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0 || !out)
        return false;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder scope(&it);
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects | kWalkGroups | kWalkReadOnly, 0, 1);
         seg; seg = NextSegment(&it, 1))
        if (seg->key == key) {
            GetSegIterPos(&it, out);
            return true;
        }
    return false;
}

bool SelectByClick(const SEGPOS* hit, std::uint16_t eventFlags, std::int16_t* toolState)
{
    // A list id of -1 means that nothing was hit. Only the lower bound of the tool state is tested
    // here, while SetToolActing leaves states above 29 unchanged.
    if (!hit || !toolState || *toolState < 6 || hit->listId == -1)
        return false;
    Tables t;
    if (GetTables(&t) != lc::kNoErr)
        return false;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0)
        return false;
    // Only an object of this page's lists answers a click.
    if (hit->listId != ctx.pageListId)
        return false;
    SEGITER it;
    SEGMENT* seg = SegmentAtPos(&it, &ctx, hit);
    // The walk is ended by hand here, because the object that would end it on leaving the scope is
    // made only further down.
    if (!seg) {
        EndSegIter(&it);
        return false;
    }
    bool selected = false;
    std::int32_t groupKey = -1;
    {
        SegWalkEnder scope(&it);
        // The decisions below read this copy, so they rest on the state before the click, even
        // though SelectSegment changes the record.
        const SEGMENT copy = *seg;
        const bool editable = IsLayerEditable(copy.layerKey) != 0;
        if (editable && (copy.flags & kSegShown) != 0 && (copy.flags & kSegDeleted) == 0 &&
            !IsCounterpartRecord(copy)) {
            // A click on an object already selected counts as a hit and puts the tool in its
            // acting form without drawing anything again.
            if ((copy.flags & kSegSelected) != 0) {
                selected = true;
                SetToolActing(toolState, true);
            } else if (IsSelectedMember(copy) && !IsGroupHeader(copy)) {
                selected = false;
            } else if (Selectable(copy)) {
                if (IsGroupHeader(copy)) {
                    // Only the key is noted here. SelectGroup walks with an iterator of its own,
                    // so it has to wait until this walk has ended.
                    groupKey = copy.key;
                } else {
                    RecordingSuspended recording(t.plugins);
                    WindowDC dc(t.view);
                    SelectSegment(seg, CurSegList(&it));
                    DirtyCurSegment(&it);
                    selected = true;
                }
            }
        }
        (void)eventFlags;   // a double-click on a polygon starts reshaping (the polygon tool)
    }
    if (groupKey != -1) {
        WindowDC dc(t.view);
        SEGITER walk;
        if (SelectGroup(&ctx, &walk, groupKey) == lc::kNoErr) {
            SetPageFlags(kPageHasSelection, 0);
            selected = true;
        }
    }
    if (selected && groupKey != -1) {
        SetToolActing(toolState, true);
        Send(kEventSelected);
    } else if (selected && (seg != nullptr)) {
        SetToolActing(toolState, true);
    }
    return selected;
}

// Works on one hit object, but the page flag and the tool state are worked out again from the
// whole page, as other objects may still be selected.
lc::ErrCode DeselectByClick(const SEGPOS* hit, std::int16_t* toolState)
{
    if (!hit || !toolState || !IsObjectToolState(*toolState) || hit->listId == -1)
        return lc::kNoErr;
    Tables t;
    if (lc::ErrCode err = GetTables(&t); err != lc::kNoErr)
        return err;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0 || hit->listId != ctx.pageListId)
        return lc::kNoErr;
    WindowDC dc(t.view);
    std::int32_t groupKey = -1;
    bool removedEnd = false;
    std::vector<std::int32_t> emptiedFrames;
    {
        SEGITER it;
        // The scope object is made before `seg` is tested, so the walk is ended for a miss as
        // well.
        SEGMENT* seg = SegmentAtPos(&it, &ctx, hit);
        SegWalkEnder scope(&it);
        if (seg && (seg->flags & kSegSelected) != 0) {
            if (IsGroupHeader(*seg)) {
                groupKey = seg->key;
                // DeselectSegment clears only the selection bits in `flags`, so the header's group
                // bit is cleared here; the members follow in DeselectGroup after the walk.
                seg->flags2 = static_cast<std::uint16_t>(seg->flags2 & ~kSeg2GroupSelected);
            }
            DeselectSegment(seg, CurSegList(&it), &removedEnd, &emptiedFrames);
            DirtyCurSegment(&it);
        }
    }
    RemoveEmptyFrameText(emptiedFrames);
    if (groupKey != -1)
        lc::IgnoreCode(DeselectGroup(&ctx, groupKey), "the header is deselected already");
    // Only losing the first or last entry changes other blocks' marks. An empty entry in the
    // middle alters neither who is first or last nor the sum of placed characters, so the extra
    // walk is skipped.
    if (removedEnd)
        lc::IgnoreCode(RefreshTextBlockThreadMarks(), "the marks are only drawn stale");
    const bool any = AnySegmentSelected();
    SetPageFlags(any ? kPageHasSelection : 0, any ? 0 : kPageHasSelection);
    if (!any)
        SetToolActing(toolState, false);
    return lc::kNoErr;
}

lc::ErrCode DeselectSegments(std::int16_t* toolState, std::int16_t markSelectable,
                             std::int32_t layer)
{
    if (!toolState)
        return lc::kNoErr;
    const std::int16_t s = *toolState;
    // States 33 and 39 may also drop a selection; SetToolActing at the end leaves both numbers as
    // they are.
    if (!IsObjectToolState(s) && s != 33 && s != 39)
        return lc::kNoErr;
    Tables t;
    if (lc::ErrCode err = GetTables(&t); err != lc::kNoErr)
        return err;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0)
        return lc::kNoErr;
    WindowDC dc(t.view);
    bool removedEnd = false;
    std::vector<std::int32_t> emptiedFrames;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    {
        SegWalkEnder scope(&it);
        // In-line objects and frame contents are walked as well, unlike in SelectWhere, so a
        // selection made in either place is found.
        for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkAll | kWalkInline, 0, 1); seg;
             seg = NextSegment(&it, 1)) {
            bool changed = false;
            // Applies to every shown object, whatever `layer` says, since it is done before the
            // layer is compared.
            if (markSelectable && (seg->flags & kSegShown) != 0 &&
                (seg->flags & kSegMarqueeSelectable) == 0) {
                seg->flags |= kSegMarqueeSelectable;
                changed = true;
            }
            // The three ways an object can be selected: by itself, through its group, or along
            // with the frame that holds it.
            const bool candidate = (seg->flags & kSegSelected) != 0 || IsSelectedMember(*seg) ||
                                   MarkedWithFrame(*seg);
            if (candidate && (layer == -1 || seg->layerKey == layer)) {
                DeselectSegment(seg, CurSegList(&it), &removedEnd, &emptiedFrames);
                seg->flags2 = static_cast<std::uint16_t>(seg->flags2 & ~kSeg2GroupSelected);
                changed = true;
            }
            if (changed)
                DirtyCurSegment(&it);
        }
        if (it.error != lc::kNoErr)
            return it.error;
    }
    RemoveEmptyFrameText(emptiedFrames);
    if (removedEnd)
        lc::IgnoreCode(RefreshTextBlockThreadMarks(), "the marks are only drawn stale");
    // With a layer given, objects on others may stay selected, and then the page flags and the
    // tool's acting form must stay too. With -1 there is no restriction, so no second walk is
    // needed.
    if (layer != -1 && AnySegmentSelected())
        return lc::kNoErr;
    SetPageFlags(0, kPageHasSelection | kPageSelectionFramed);
    SetToolActing(toolState, false);
    return lc::kNoErr;
}

ShortRect RectFromTwoPoints(ShortPoint a, ShortPoint b)
{
    // The corners may come in any order: (50, 10) and (20, 40) give left 20, right 50, top 10,
    // bottom 40. Equal points give an empty rectangle.
    ShortRect r{};
    r.left = a.h < b.h ? a.h : b.h;
    r.right = a.h < b.h ? b.h : a.h;
    r.top = a.v < b.v ? a.v : b.v;
    r.bottom = a.v < b.v ? b.v : a.v;
    return r;
}

bool RectInMarquee(const ShortRect& b, const ShortRect& m, bool touch)
{
    // The marquee's left and top count as inside, its right and bottom do not. For a marquee from
    // 20 to 40 across, an object ending at 20 touches it and one starting at 40 does not.
    if (touch)
        return b.top < m.bottom && b.bottom >= m.top && b.left < m.right && b.right >= m.left;
    // All four edges must lie inside by the same rule: in a marquee from 20 to 40, an object from
    // 20 to 39 is taken and one from 20 to 40 is not.
    return b.top >= m.top && b.bottom < m.bottom && b.left >= m.left && b.right < m.right;
}

lc::ErrCode SelectInRect(const ShortRect& pageRect, std::int16_t* toolState, bool touch)
{
    if (!toolState || *toolState < 6)
        return lc::kNoErr;
    return SelectWhere(toolState, [&pageRect, touch](const SEGMENT& seg) {
        // The flag is read before SelectWhere sets it, so objects without it stay out of the
        // marquee until something else has given it to them.
        return (seg.flags & kSegMarqueeSelectable) != 0 &&
               RectInMarquee(seg.bounds, pageRect, touch);
    });
}

// ---- Deleting ----------------------------------------------------------------------------------

namespace {

// Set while PurgeDeletedObjects runs. The purge sends events, and a handler that leads back to it
// returns at once instead of purging the same lists again.
bool g_purging = false;

// Invalidates every live object of the walk's lists that `mask` masks.
void InvalMasked(PUBCONTEXT* ctx, std::int32_t maskKey, const ToolsServices& tools,
                 bool unmask)
{
    SEGITER it;
    InitSegIter(&it, ctx->store);
    SegWalkEnder scope(&it);
    for (SEGMENT* seg = FirstSegment(&it, ctx, kWalkObjects, 0, 1); seg;
         seg = NextSegment(&it, 1)) {
        // Key 0 means no mask, so it is turned away; otherwise it would match every unmasked
        // object on the page.
        if (seg->maskKey != maskKey || maskKey == 0 || (seg->flags & kSegDeleted) != 0)
            continue;
        tools.invalSegment(seg);
        // Only the purge unmasks, because the masking record is about to go. Delete and undo leave
        // maskKey alone, so that a restored mask masks the same objects again.
        if (unmask) {
            seg->maskKey = 0;
            DirtyCurSegment(&it);
        }
    }
}

// Every selected object that a delete takes, outside frames, and every selected member that is
// not a content going with its frame, has its link sources brought up to date; the first
// refusal (kErrHyperContentRefused) or store error is answered.
lc::ErrCode UpdateDeletedLinks(PUBCONTEXT* ctx, const HyperlinkServices& links)
{
    SEGITER it;
    InitSegIter(&it, ctx->store);
    SegWalkEnder scope(&it);
    for (SEGMENT* seg = FirstSegment(&it, ctx, kWalkAll | kWalkInline, 0, 1); seg;
         seg = NextSegment(&it, 1)) {
        if ((seg->flags & kSegDeleted) != 0)
            continue;
        // Selected objects in frames are left out, since DeleteSelectedSegments only deselects
        // them unless they go with their frame.
        const bool own = (seg->flags & kSegSelected) != 0 && !InFrame(*seg);
        if (!own && !(IsSelectedMember(*seg) && !MarkedWithFrame(*seg)))
            continue;
        if (lc::ErrCode err = links.updateObjectHyperlinks(seg); err != lc::kNoErr)
            return err;
        DirtyCurSegment(&it);
    }
    return it.error;
}

// The colours placed graphics name, released and added back as they are deleted and restored;
// nothing without the colour table. The colours palette redrawn once for a change.
class ColorUpkeep {
public:
    ColorUpkeep()
    {
        if (GetServices(&m_colors) != lc::kNoErr)
            m_colors = nullptr;
    }
    const ColorServices* operator->() const { return m_colors; }
    explicit operator bool() const { return m_colors != nullptr; }
    void Redraw() const
    {
        const PaletteServices* palettes = nullptr;
        if (GetServices(&palettes) == lc::kNoErr)
            palettes->redrawColorsPalette();
    }

private:
    const ColorServices* m_colors = nullptr;
};

// Characters [start, end) of its story.
struct StoryRange {
    std::int32_t storyId;
    std::uint32_t start, end;
};

// The characters of its story that text block `seg` shows: its entry's, the last entry taking
// the characters no entry holds. False when the story or the entry cannot be read.
bool TextBlockRange(const PUBCONTEXT* ctx, const SEGMENT& seg, StoryRange* out)
{
    std::vector<StoryBlockEntryInfo> entries;
    std::int32_t chars = 0;
    if (ReadStoryBlockEntries(ctx, seg.text.storyId, &entries, &chars) != lc::kNoErr)
        return false;
    // A negative count is taken as zero, so that the conversion to unsigned does not turn it into
    // a huge range.
    const auto total = static_cast<std::uint32_t>(std::max<std::int32_t>(chars, 0));
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Starts add up over the entries. With entries of 100 and 50 in a story of 180 characters,
        // the second block gets [100, 180); in a story of 120 it is cut to [100, 120).
        const std::uint32_t next = at + entries[i].charCount;
        if (entries[i].id == seg.text.blockEntryId) {
            *out = StoryRange{seg.text.storyId, std::min(at, total),
                              i + 1 == entries.size() ? total : std::min(next, total)};
            return true;
        }
        at = next;
    }
    return false;
}

// The hyperlinks' list refresh held off from construction to Release (or the end of the
// scope).
class LinkRefreshHold {
public:
    explicit LinkRefreshHold(const HyperlinkServices& links) : m_links(links)
    {
        m_links.setHyperlinkRefreshSuppressed(1);
    }
    LinkRefreshHold(const LinkRefreshHold&) = delete;
    LinkRefreshHold& operator=(const LinkRefreshHold&) = delete;
    ~LinkRefreshHold() { Release(); }
    // May be called more than once: m_held lets the suppression be lifted a single time, so the
    // destructor does nothing after an explicit release.
    void Release()
    {
        if (m_held)
            m_links.setHyperlinkRefreshSuppressed(0);
        m_held = false;
    }

private:
    const HyperlinkServices& m_links;
    bool m_held = true;
};

}  // namespace

// Walks the selection once, flagging records as deleted and gathering the masks, colours and text
// ranges to see to afterwards. Then it picks one of two undo routes: leave the flagged records in
// place until the next commit, or save a checkpoint and purge at once.
lc::ErrCode DeleteSelectedSegments(std::int16_t* toolState)
{
    if (!toolState || *toolState < 6)
        return lc::kNoErr;
    Tables t;
    if (lc::ErrCode err = GetTables(&t); err != lc::kNoErr)
        return err;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0)
        return lc::kNoErr;
    const HyperlinkServices* links = nullptr;
    if (lc::ErrCode err = GetServices(&links); err != lc::kNoErr)
        return err;
    // The link sources of what goes are brought up to date first: a refusal stops the delete
    // before anything changes.
    if (lc::ErrCode err = UpdateDeletedLinks(&ctx, *links); err != lc::kNoErr)
        return err;
    // The hyper-content is saved as it stands before anything goes (a failure stops the
    // delete), and the hyperlinks' list is not rebuilt while the page changes.
    if (lc::ErrCode err = links->saveHyperContent(); err != lc::kNoErr)
        return err;
    LinkRefreshHold hold(*links);
    // Read before anything else can change it; the choice of the new Undo text near the end
    // depends on what stood there when the delete began.
    const std::uint16_t before = CurrentUndo().undoString;
    // The text of the deleted blocks, whose link sources go with them.
    std::vector<StoryRange> deletedText;
    // Becomes true when clearing deleted flags would not be enough to undo what is being removed,
    // as for in-line objects and threaded text.
    bool immediate = false;
    bool linkDeleted = false;
    std::vector<std::int32_t> masks;
    ColorUpkeep colors;
    bool colorsChanged = false;
    WindowDC dc(t.view);
    SEGITER it;
    InitSegIter(&it, ctx.store);
    {
        SegWalkEnder scope(&it);
        for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkAll | kWalkInline, 0, 1); seg;
             seg = NextSegment(&it, 1)) {
            if ((seg->flags & kSegDeleted) != 0)
                continue;
            const bool member = IsSelectedMember(*seg);
            const bool marked = MarkedWithFrame(*seg);
            // An object selected inside a frame, without the frame itself, is not deleted: it
            // loses its selection and is redrawn.
            if ((seg->flags & kSegSelected) != 0 && InFrame(*seg) && !marked) {
                seg->flags = static_cast<std::uint16_t>(seg->flags & ~kSelectionBits);
                seg->flags2 = static_cast<std::uint16_t>(seg->flags2 & ~kSeg2GroupSelected);
                t.tools->invalSegment(seg);
                SetPageFlags(0, kPageSelectionFramed);
                DirtyCurSegment(&it);
                continue;
            }
            if ((seg->flags & kSegSelected) == 0 && !member && !marked)
                continue;
            // A counterpart selected only by itself is likewise deselected and kept on the page.
            if ((seg->flags & kSegCounterpart) != 0 && !marked && !member) {
                seg->flags = static_cast<std::uint16_t>(seg->flags & ~kSelectionBits);
                t.tools->invalSegment(seg);
                DirtyCurSegment(&it);
                continue;
            }
            // These records are not flagged here. They only force the immediate route, whose
            // thread repair and purge run after the walk.
            if (IsCounterpartRecord(*seg) || (marked && GetSegKind(*seg) == kSegKindText)) {
                immediate = true;
                continue;
            }
            if (links->hasHyperlink(seg)) {
                links->deleteObjectHyperlink(seg);
                linkDeleted = true;
            }
            // Sent while the record is still as the user saw it, before any flag is changed.
            SendObjectEvent(kDeletedCode, &it, *seg);
            // The range is worked out now, while the story's entries still stand as before the
            // thread repair. An empty range is not kept.
            if (StoryRange text{}; GetSegKind(*seg) == kSegKindText &&
                                   TextBlockRange(&ctx, *seg, &text) && text.end > text.start)
                deletedText.push_back(text);
            // Remembers that the object went as a member of a selected group, so that
            // UndeleteSegments can select it the same way. An old mark is cleared first, as the
            // object may be selected by itself this time.
            seg->flags2 = static_cast<std::uint16_t>(seg->flags2 & ~kSeg2DeletedMember);
            if (member)
                seg->flags2 |= kSeg2DeletedMember;
            seg->flags = static_cast<std::uint16_t>(
                (seg->flags | kSegDeleted) &
                ~(kSegShown | kSegMarqueeSelectable | kSegSelected | kSegHandlesShown));
            seg->flags2 = static_cast<std::uint16_t>(seg->flags2 & ~kSeg2GroupSelected);
            seg->frameFlags = static_cast<std::uint16_t>(seg->frameFlags & ~kFrameHolderSelected);
            t.tools->invalSegment(seg);
            if (KindNamesColors(GetSegKind(*seg)) && colors) {
                colors->releaseGraphicColors(seg);
                colorsChanged = true;
            }
            // Called without a place for the position, for its flags alone, which tell whether the
            // record lies in text.
            const bool inlineObject = (GetSegIterPos(&it, nullptr) & kIterInline) != 0;
            if (IsMasking(*seg) && !inlineObject)
                masks.push_back(std::int32_t{seg->key});  // packed: copied, not bound
            if (inlineObject)
                immediate = true;
            else if (GetSegKind(*seg) == kSegKindText &&
                     (seg->text.option40 == 0 || seg->text.option41 == 3))
                immediate = true;
            else if (GetSegKind(*seg) != kSegKindText)
                t.tools->markWrapAffectedBlocks(seg);
            DirtyCurSegment(&it);
        }
        if (it.error != lc::kNoErr)
            return it.error;
    }
    // Each key takes a walk of its own over the page, so this waits until the main walk has
    // closed.
    for (const std::int32_t key : masks)
        InvalMasked(&ctx, key, *t.tools, false);
    if (colorsChanged)
        colors.Redraw();
    // Let go before the pending reset, so the hyperlinks' list is no longer held back when the
    // reset runs.
    hold.Release();
    if (linkDeleted)
        links->resetHyperlinkPending();
    // A link marker removed from the text does not come back with an undo of the delete.
    bool markersRemoved = false;
    for (const StoryRange& r : deletedText) {
        // Asked before the range's links are deleted, since afterwards there would be no markers
        // left to find.
        if (links->rangeHasLinkMarkers(ctx.store, r.storyId, r.start, r.end))
            markersRemoved = true;
        links->deleteRangeHyperlinks(ctx.store, r.storyId, r.start, r.end);
    }

    UndoState& u = CurrentUndo();
    if (immediate) {
        // The order is what makes undo work: the checkpoint is written while the records are
        // flagged but present. The purge may then remove them, because UndoImmediateDelete reopens
        // that checkpoint and clears the flags.
        lc::IgnoreCode(CommitPubCheckpoint(toolState, &UndoImmediateDelete),
                       "without the checkpoint the delete is only not undoable");
        lc::IgnoreCode(RepairThreadsAfterDelete(nullptr), "threads left as they are");
        PurgeDeletedObjects(nullptr);
        UndoState& now = CurrentUndo();
        now.undoA = &UndoImmediateDelete;
        // No commit routine is needed, since the purge it would call has already run.
        now.commitA = nullptr;
    } else {
        lc::IgnoreCode(RepairThreadsAfterDelete(nullptr), "threads left as they are");
        // Here the records stay in their lists, flagged: undo clears the flags, and the commit
        // purges them.
        u.undoA = &UndeleteSegments;
        u.commitA = &PurgeDeletedObjects;
    }
    UndoState& now = CurrentUndo();
    now.undoB = nullptr;
    now.commitB = nullptr;
    now.savedToolWord = *toolState;
    now.undoString = (before == kRedoStringClear || before == kUndoStringClipboard)
                         ? kUndoStringClear
                         : kUndoStringDelete;
    RefreshUndoItem();
    PUBCONTEXT after{};
    GetPubContext(&after);
    lc::IgnoreCode(UpdateGroupBounds(&after, 1, nullptr), "stale group bounds only draw wrong");
    // Comes after the undo entry has been filled in, so that the entry is dropped again and the
    // delete is not offered for undo.
    if (markersRemoved)
        lc::IgnoreCode(ClearUndo(), "a clear answers kNoErr");
    if (immediate)
        t.tools->recomputePageTextWrap();
    SetPageFlags(0, kPageHasSelection);
    SetToolActing(toolState, false);
    return lc::kNoErr;
}

void UndeleteSegments(std::int16_t* toolState)
{
    Tables t;
    if (GetTables(&t) != lc::kNoErr)
        return;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0)
        return;
    WindowDC dc(t.view);
    std::vector<std::int32_t> masks;
    ColorUpkeep colors;
    bool colorsChanged = false;
    bool any = false;
    // The hyperlinks dropped with the objects come back with them.
    const HyperlinkServices* links = nullptr;
    if (GetServices(&links) != lc::kNoErr)
        links = nullptr;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    {
        SegWalkEnder scope(&it);
        for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkAll | kWalkInline, 0, 1); seg;
             seg = NextSegment(&it, 1)) {
            // Restores every flagged record rather than a list of its own, so it relies on earlier
            // deletes having been purged. Records of kind none are the emptied text blocks, which
            // stay deleted.
            if ((seg->flags & kSegDeleted) == 0 || GetSegKind(*seg) == kSegKindNone)
                continue;
            SendObjectEvent(kRestoredCode, &it, *seg);
            seg->flags = static_cast<std::uint16_t>(
                (seg->flags & ~kSegDeleted) | kSegShown | kSegMarqueeSelectable);
            if (links)
                links->restoreObjectHyperlink(seg);
            const bool inlineObject = (GetSegIterPos(&it, nullptr) & kIterInline) != 0;
            if (IsMasking(*seg) && !inlineObject)
                masks.push_back(std::int32_t{seg->key});
            // The selection is rebuilt as it was when the object went: a group's header gets the
            // selection bits, its members the group bit, content its frame mark, and anything else
            // the selection bits. RedoDelete depends on this, because it deletes whatever is
            // selected.
            if ((seg->flags2 & (kSeg2GroupMember | kSeg2DeletedMember)) ==
                (kSeg2GroupMember | kSeg2DeletedMember)) {
                if (IsGroupHeader(*seg))
                    seg->flags |= kSelectionBits;
                else
                    seg->flags2 |= kSeg2GroupSelected;
                // The mark has served its purpose; left in place, it could misguide a later undo.
                seg->flags2 = static_cast<std::uint16_t>(seg->flags2 & ~kSeg2DeletedMember);
            } else if (InFrame(*seg)) {
                seg->frameFlags |= kFrameHolderSelected;
            } else {
                seg->flags |= kSelectionBits;
            }
            t.tools->invalSegment(seg);
            if (KindNamesColors(GetSegKind(*seg)) && colors) {
                lc::IgnoreCode(colors->addGraphicColors(seg),
                               "a colour not added back is only not counted as used");
                colorsChanged = true;
            }
            if (!inlineObject && GetSegKind(*seg) != kSegKindText)
                t.tools->markWrapAffectedBlocks(seg);
            any = true;
            DirtyCurSegment(&it);
        }
    }
    for (const std::int32_t key : masks)
        InvalMasked(&ctx, key, *t.tools, false);
    if (colorsChanged)
        colors.Redraw();
    if (any)
        SetPageFlags(kPageHasSelection, 0);
    UndoState& u = CurrentUndo();
    // The Clear text maps to its own Redo text and any other to the Delete one, which lets
    // RedoDelete tell which command it repeats.
    u.undoString = u.undoString == kUndoStringClear ? kRedoStringClear : kRedoStringDelete;
    u.undoA = &RedoDelete;
    u.commitA = nullptr;
    if (toolState) {
        // The two states change places: with 7 saved and 6 current, the tool goes to 7 and 6 is
        // kept.
        const std::int16_t saved = u.savedToolWord;
        u.savedToolWord = *toolState;
        *toolState = saved;
    }
    RefreshUndoItem();
    t.tools->recomputePageTextWrap();
    lc::IgnoreCode(UpdateGroupBounds(&ctx, 1, nullptr), "stale group bounds only draw wrong");
}

void RedoDelete(std::int16_t* toolState)
{
    // Deleting again starts from the Cut's or the Clear's Undo text.
    UndoState& u = CurrentUndo();
    // Read first, because the delete writes a new Undo text over the one that says which command
    // is being redone.
    const bool cut = u.undoString == kRedoStringClear;
    lc::IgnoreCode(DeleteSelectedSegments(toolState), "a refused redo leaves the objects");
    if (cut) {
        CurrentUndo().undoString = kUndoStringClear;
        RefreshUndoItem();
    }
}

void UndoImmediateDelete(std::int16_t* toolState)
{
    // The reopen works on a copy, so the caller's state reaches UndeleteSegments unchanged for the
    // exchange with the saved one. Without a caller's state, 6 stands in.
    std::int16_t state = toolState ? *toolState : std::int16_t{6};
    lc::IgnoreCode(ReopenPubStore(&state), "a failed reopen has shown its alert");
    // Must follow the reopen, which brings back the checkpoint in which the objects are still
    // flagged as deleted.
    UndeleteSegments(toolState);
}

void PurgeDeletedObjects(void* context)
{
    if (g_purging)
        return;
    g_purging = true;
    Tables t;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // The press that made the delete final names the object it hit by place (kinds 2 and 9):
    // every deleted record before it in its list goes, and moves it up by one.
    auto* event = static_cast<LayoutEvent*>(context);
    // For other kinds of hit the position is not read or corrected, so the event is dropped.
    if (event && event->kind != kHitBody && event->kind != kHitInline)
        event = nullptr;
    std::int32_t purgedBefore = 0;
    if (GetTables(&t) == lc::kNoErr && ctx.pageObjects != 0) {
        std::vector<std::int32_t> masks;
        bool textBlocks = false;
        SEGITER it;
        InitSegIter(&it, ctx.store);
        {
            SegWalkEnder scope(&it);
            for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkAll | kWalkInline, 0, 1); seg;
                 seg = NextSegment(&it, 1)) {
                if ((seg->flags & kSegDeleted) == 0)
                    continue;
                SEGPOS at{};
                static_cast<void>(GetSegIterPos(&it, &at));
                // Only records of the same list shift the hit: for a press at index 7 with deleted
                // records at 2 and 5, two are counted and the index becomes 5.
                if (event && at.listId == event->pos.listId && at.index < event->pos.index)
                    ++purgedBefore;
                // The last word on an object, sent while its key and position can still be read.
                SendObjectEvent(kPurgedCode, &it, *seg);
                if (GetSegKind(*seg) == kSegKindText)
                    textBlocks = true;
                if (IsMasking(*seg) && (GetSegIterPos(&it, nullptr) & kIterInline) == 0)
                    masks.push_back(std::int32_t{seg->key});
            }
        }
        // Done before the purge, so that no object left on the page goes on naming a mask that is
        // gone.
        for (const std::int32_t key : masks)
            InvalMasked(&ctx, key, *t.tools, true);
        const lc::ErrCode purged = PurgeDeletedSegments(false);
        // The index is corrected only when the records really went; after a failed purge the old
        // position is left as it was.
        if (purged == lc::kNoErr && event)
            event->pos.index -= purgedBefore;
        lc::IgnoreCode(purged, "what stays is purged at the next commit");
        lc::IgnoreCode(RefreshGroups(&ctx, nullptr, 1), "an empty group goes at the next pass");
        // The blocks left of a story that lost one carry its thread marks again.
        if (textBlocks) {
            WindowDC dc(t.view);
            lc::IgnoreCode(RefreshTextBlockThreadMarks(), "the marks are only drawn stale");
        }
    }
    // No return stands between here and the line that sets the flag. One added there would have to
    // clear it, or no later delete would ever be purged.
    g_purging = false;
}

// ---- The edit table's entries ------------------------------------------------------------------

void SetSelectEntries(EditServices* table)
{
    table->selectByClick = [](LayoutEvent* event, std::int16_t* toolState) {
        return static_cast<std::int16_t>(
            event && SelectByClick(&event->pos, event->flags, toolState) ? 1 : 0);
    };
    table->deselectByClick = [](LayoutEvent* event, std::int16_t* toolState) {
        if (event)
            lc::IgnoreCode(DeselectByClick(&event->pos, toolState),
                           "nothing deselected stays as it was");
    };
    table->selectByMarquee = [](LayoutEvent* event, std::int16_t* toolState) {
        ShortRect device{};
        // A marquee that was not completed leaves the selection as it is.
        if (!event || !TrackMarquee(ShortPoint(event->x, event->y), &device))
            return;
        // The corners are converted one by one and put in order by RectFromTwoPoints, so the page
        // rectangle is well formed even if the conversion swaps sides.
        const ShortPoint a(DeviceToPageX(device.left), DeviceToPageY(device.top));
        const ShortPoint b(DeviceToPageX(device.right), DeviceToPageY(device.bottom));
        // With Shift held, objects the marquee merely touches are taken; without it they must lie
        // wholly inside.
        lc::IgnoreCode(SelectInRect(RectFromTwoPoints(a, b), toolState,
                                    (event->flags & kLayoutFlagShift) != 0),
                       "a marquee the store refuses selects nothing");
    };
    table->deleteSelectedSegments = [](std::int16_t* toolState) {
        lc::IgnoreCode(DeleteSelectedSegments(toolState), "nothing deleted stays as it was");
    };
    table->singleCroppableSelected = &SingleCroppableSelected;
    table->deselectSegments = [](std::int16_t* toolState, std::int16_t, std::int32_t layer) {
        lc::IgnoreCode(DeselectSegments(toolState, 0, layer), "nothing selected stays selected");
    };
    table->deselectAll = [] {
        // Works on a local copy and stores it back, so the shared tool state changes once, after
        // the deselect is complete.
        std::int16_t state = CurrentToolState();
        lc::IgnoreCode(DeselectSegments(&state, 0, -1), "nothing selected stays selected");
        CurrentToolState() = state;
    };
    table->deselectLayerObjects = [](std::int32_t key) {
        std::int16_t state = CurrentToolState();
        lc::IgnoreCode(DeselectSegments(&state, 0, key), "nothing selected stays selected");
        CurrentToolState() = state;
    };
    table->selectLayerObjects = [](std::int32_t key, std::int16_t add) {
        std::int16_t state = CurrentToolState();
        // Without `add`, the old selection on all layers goes first, and the same local state then
        // passes through the select, so one store at the end covers both steps.
        if (!add)
            lc::IgnoreCode(DeselectSegments(&state, 0, -1), "nothing selected stays selected");
        lc::IgnoreCode(SelectAllSegments(&state, key), "what could not be read stays unselected");
        CurrentToolState() = state;
    };
    table->selectSegment = [](const SEGREF* ref, PUBCONTEXT* ctx) {
        if (!ref || !ctx)
            return;
        SEGITER it;
        SEGMENT* seg = SegmentAtPos(&it, ctx, &ref->pos);
        SegWalkEnder scope(&it);
        // The position alone is not trusted: the record found there must still have the key the
        // reference names, or nothing is selected.
        if (seg && seg->key == ref->key) {
            SelectSegment(seg, CurSegList(&it));
            DirtyCurSegment(&it);
            std::int16_t& state = CurrentToolState();
            SetToolActing(&state, true);
        }
    };
}
