// The builder of generated stories.
//
// The promise it keeps: a run that fails leaves the publication as it was when the run
// started. It rests on the order of the start (the commit comes before anything is written)
// and on the rule that nothing commits the publication again until the run ends:
//
//   cleared --StartGeneratedStory--> committed (committed = 1, no story)
//   committed --BeginGeneratedStory--> writing (story made, storage and style list open)
//   writing --AppendGeneratedPara / the caller's own writes--> writing
//   writing --FinishGeneratedStory--> finished (story placed, shown or poured; slot set)
//   any state --a failure, then AbortGeneratedStory--> as at the start (ReopenPubStore)
//
// When the start fails before its commit took place there is no committed state to go back
// to; the abort then deletes the run's story and the styles flagged new, of which the run
// cannot have made any yet. FinishGeneratedStory answers a failure with the run still open
// for the abort, and the abort shows the page the run started on again.
#include "text/GenStory.h"

#include "text/OpenStoryList.h"
#include "text/Paragraphs.h"
#include "text/RunLists.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/StoryObject.h"

#include "platform/base/ByteOrder.h"
#include "store/BuiltInStyles.h"
#include "store/NewOpen.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/Predicates.h"
#include "store/Progress.h"
#include "store/SaveClose.h"
#include "store/Scopes.h"
#include "store/Segment.h"
#include "store/StoreLists.h"
#include "store/StyleRecord.h"
#include "store/TextSpecSizes.h"
#include "store/services/LinkServices.h"
#include "store/services/ShellServices.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/TextServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using Byte = std::uint8_t;

constexpr std::size_t kInlineRunSize = 294;
constexpr std::size_t kInlineSegmentAt = 4;
constexpr std::size_t kInlineBlockEntryAt = 262;
constexpr std::size_t kLinkMarkerRunSize = 28;
constexpr std::size_t kBlockEntryWord14 = 14;

// The progress bar's place inside the last minor step before the layout view turns.
constexpr std::int32_t kShowPageUnits = kProgressMinorUnits * 75 / 100;

lc::ErrCode Step(PROGRESSREC* progress)
{
    return StepProgressRec(progress, 0, 1, 0);
}

// The specs of a style record, copied out while it is locked.
struct StyleSpecs {
    Byte typeSpec[kTypeSpecSize];
    Byte paraSpec[kParaSpecSize];
    Byte tabSpec[kTabSpecSize];
};

lc::ErrCode GetNamedStyleSpecs(HSTORELIST styles, std::uint32_t styleString, StyleSpecs* out)
{
    Byte* record = nullptr;
    if (lc::ErrCode err = FindOrAddNamedRecord(styles, kGeneratedStyleStrings, styleString, &record);
        err != lc::kNoErr)
        return err;
    std::memcpy(out->typeSpec, record + kStyleTypeSpecAt, sizeof out->typeSpec);
    std::memcpy(out->paraSpec, record + kStyleParaSpecAt, sizeof out->paraSpec);
    std::memcpy(out->tabSpec, record + kStyleTabSpecAt, sizeof out->tabSpec);
    return FSReleaseElement(styles);
}

// Closes what the builder holds open: the style list and the story's storage (its text is
// written back, with the publication's current font list).
lc::ErrCode CloseBuilderLists(GENSTORY* builder)
{
    lc::ErrCode err = CloseStoreList(&builder->styles);
    if (builder->storage) {
        builder->storage->context.fontList = CurrentPub().fontList;
        const lc::ErrCode closed = CloseStoryStorage(builder->storage);
        builder->storage = nullptr;
        if (err == lc::kNoErr)
            err = closed;
    }
    return err;
}

std::int32_t SlotStoryId(GeneratedStorySlot slot)
{
    const DEFAULTSREC& s = CurrentPub().settings;
    return slot == GeneratedStorySlot::Toc ? s.tocStoryId : s.indexStoryId;
}

void SetSlotStoryId(GeneratedStorySlot slot, std::int32_t id)
{
    CurrentPubChange change;
    if (slot == GeneratedStorySlot::Toc)
        change->settings.tocStoryId = id;
    else
        change->settings.indexStoryId = id;
}

// Whether story `storyId` is in the context's stories list.
lc::ErrCode HasStory(const PUBCONTEXT& ctx, std::int32_t storyId, bool* found)
{
    *found = false;
    if (storyId == -1)
        return lc::kNoErr;
    HSTORELIST stories = 0;
    if (lc::ErrCode err = OpenStoreList(ctx.store, ctx.storyListId, 0, &stories);
        err != lc::kNoErr)
        return err;
    ListCloser closer(stories);
    *found = FSIndexOfId(stories, storyId) >= 0;
    return lc::kNoErr;
}

// A copy of element `index` of the list (`size` bytes).
lc::ErrCode CopyElement(HSTORELIST list, std::int32_t index, void* out, std::size_t size)
{
    const Byte* element = FSLockElement(list, index, 0);
    if (!element)
        return lc::Fail(FSIterStatus(list));
    std::memcpy(out, element, size);
    return FSReleaseElement(list);
}

// The story record `storyId` of the open stories list: its copy and index.
lc::ErrCode ReadStoryRecord(HSTORELIST stories, std::int32_t storyId, StoryRecord* record,
                            std::int32_t* index)
{
    *index = FSIndexOfId(stories, storyId);
    if (*index < 0)
        return lc::Fail(FSIterStatus(stories) != lc::kNoErr ? FSIterStatus(stories)
                                                            : kErrStoreNoId);
    return CopyElement(stories, *index, record, sizeof *record);
}

// Every entry of the block list keeps its text block and loses its characters and lines, to be
// composed again from the new text.
lc::ErrCode EmptyBlockEntries(HSTORE store, std::int16_t listId)
{
    HSTORELIST blocks = 0;
    if (lc::ErrCode err = OpenStoreList(store, listId, 1, &blocks); err != lc::kNoErr)
        return err;
    ListCloser closer(blocks);
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(blocks));
    for (std::int32_t i = 0; i < count; ++i) {
        Byte* entry = FSLockElement(blocks, i, 0);
        if (!entry)
            return lc::Fail(FSIterStatus(blocks));
        lc::StoreLE16(entry + offsetof(BlockEntry, charCount), 0);
        lc::StoreLE16(entry + offsetof(BlockEntry, lineRunCount), 0);
        lc::StoreLE16(entry + kBlockEntryWord14, 0);
        lc::StoreLE16(entry + offsetof(BlockEntry, flags),
                      lc::LoadLE16(entry + offsetof(BlockEntry, flags)) | kBlockEntryRecompose);
        FSSetListChanged(blocks);
        if (lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(blocks)); err != lc::kNoErr)
            return err;
    }
    return FSReleaseElement(blocks);
}

// Releases the objects the runs of an open inline-object list anchor, then deletes every run.
lc::ErrCode EmptyInlineList(PUBCONTEXT* ctx, HSTORELIST list)
{
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    for (std::int32_t i = 0; i < count; ++i) {
        const Byte* run = FSLockElement(list, i, 0);
        if (!run)
            return lc::Fail(FSIterStatus(list));
        const bool anchored = run[kMarkerPresentAt] == 1;
        SEGMENT seg;
        std::memcpy(&seg, run + kInlineSegmentAt, sizeof seg);
        if (lc::ErrCode err = FSReleaseElement(list); err != lc::kNoErr)
            return err;
        if (anchored)
            if (lc::ErrCode err = FreeSegmentContents(ctx, &seg, true, true); err != lc::kNoErr)
                return err;
    }
    if (count == 0)
        return lc::kNoErr;
    return FSChangeElements(list, 1, 0, static_cast<std::uint32_t>(count), 0, 0);
}

// Fills an empty inline-object list with runs that anchor nothing and cover `total`
// characters, none longer than kMaxRunLength.
lc::ErrCode FillEmptyInlineRuns(HSTORELIST list, std::uint32_t total)
{
    Byte run[kInlineRunSize] = {};
    lc::StoreLE32(run + kInlineBlockEntryAt, 0xFFFFFFFFu);
    do {
        const std::uint32_t length = std::min(total, kMaxRunLength);
        lc::StoreLE16(run, static_cast<std::uint16_t>(length));
        if (lc::ErrCode err = FSInsertBytes(list, -2, 1, 0, run); err != lc::kNoErr)
            return err;
        total -= length;
    } while (total > 0);
    return lc::kNoErr;
}

// The inline-object list of the old story takes the new story's runs; the old list keeps its
// id, which the old story's text blocks name. The old record names the new characters already.
lc::ErrCode PourInlineObjects(PUBCONTEXT* ctx, StoryRecord* old, StoryRecord* made)
{
    std::int16_t& oldId = old->listIds[kSlotInlineObjects];
    std::int16_t& newId = made->listIds[kSlotInlineObjects];
    if (oldId == -1) {
        oldId = newId;
        newId = -1;
        return lc::kNoErr;
    }
    HSTORELIST list = 0;
    if (lc::ErrCode err = OpenStoreList(ctx->store, oldId, 1, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    if (lc::ErrCode err = EmptyInlineList(ctx, list); err != lc::kNoErr)
        return err;
    if (newId == -1) {
        HSTORELIST chars = 0;
        if (lc::ErrCode err = OpenStoreList(ctx->store, old->listIds[kSlotChars], 0, &chars);
            err != lc::kNoErr)
            return err;
        const std::uint32_t total = FSGetListElementCount(chars);
        lc::IgnoreCode(CloseStoreList(&chars), "read only");
        return FillEmptyInlineRuns(list, total);
    }
    HSTORELIST source = 0;
    if (lc::ErrCode err = OpenStoreList(ctx->store, newId, 0, &source); err != lc::kNoErr)
        return err;
    const lc::ErrCode copied =
        FSChangeElements(source, 2, 0, FSGetListElementCount(source), list, -2);
    lc::IgnoreCode(CloseStoreList(&source), "read only");
    if (copied != lc::kNoErr)
        return copied;
    return DeleteStoreList(ctx->store, &newId);
}

// The text block of block entry `entryId` of the story on the current page or its master.
bool FindTextBlockOnPage(std::int32_t storyId, std::int32_t entryId, ShortRect* bounds)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGITER it;
    SegWalkEnder ender(&it);
    for (const SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects | kWalkMaster | kWalkReadOnly,
                                           0, 1);
         seg; seg = NextSegment(&it, 1)) {
        if (GetSegKind(*seg) == kSegKindText && seg->text.storyId == storyId &&
            seg->text.blockEntryId == entryId) {
            *bounds = seg->bounds;
            return true;
        }
    }
    return false;
}

// The first block entry of a placed story: false when the story is not placed or has none.
lc::ErrCode ReadFirstBlockEntry(HSTORE store, std::int16_t storiesListId, std::int32_t storyId,
                                BlockEntry* entry, bool* found)
{
    *found = false;
    HSTORELIST stories = 0;
    if (lc::ErrCode err = OpenStoreList(store, storiesListId, 0, &stories); err != lc::kNoErr)
        return err;
    ListCloser storiesCloser(stories);
    StoryRecord record{};
    std::int32_t index = -1;
    if (lc::ErrCode err = ReadStoryRecord(stories, storyId, &record, &index); err != lc::kNoErr)
        return err;
    if ((record.flags & kStoryPlaced) == 0 || record.listIds[kSlotBlocks] == -1)
        return lc::kNoErr;
    HSTORELIST blocks = 0;
    if (lc::ErrCode err = OpenStoreList(store, record.listIds[kSlotBlocks], 0, &blocks);
        err != lc::kNoErr)
        return err;
    ListCloser blocksCloser(blocks);
    if (FSGetListElementCount(blocks) == 0)
        return lc::kNoErr;
    if (lc::ErrCode err = CopyElement(blocks, 0, entry, sizeof *entry); err != lc::kNoErr)
        return err;
    *found = true;
    return lc::kNoErr;
}

// Brings the story editor windows of the poured story up to date: the text read again, and the
// front window's selection at the start.
lc::ErrCode RefreshPouredStory(HSTORE store, std::int32_t storyId, const StoryEditorServices& editor)
{
    if (lc::ErrCode err = RefreshOpenStories(store, storyId); err != lc::kNoErr)
        return err;
    OpenStoryList* list = TheOpenStoryList();
    Story* story = list ? FindOpenStory(store, storyId, false, nullptr) : nullptr;
    const HWND window = story ? list->NthWindowOfStory(story, 0) : 0;
    if (window == 0)
        return lc::kNoErr;
    if (lc::ErrCode err = editor.setStoryWindowSelection(window, 0, 0, 0); err != lc::kNoErr)
        return err;
    editor.redrawStoryWindow(window);
    return lc::kNoErr;
}

// The styles made during the run keep their names in the publication's style name list; with
// no name list open they only lose their new flag, so that no later abort takes them.
lc::ErrCode RegisterNewStyles(const PUBCONTEXT& ctx)
{
    const TextServices* text = nullptr;
    if (lc::ErrCode err = GetServices(&text); err != lc::kNoErr)
        return err;
    const HSTORELIST names = CurrentPub().tempListHandles[kTempStyleNames];
    if (names != 0) {
        if (lc::ErrCode err = AddNewStylesOfList(ctx.store, ctx.styleListId, names);
            err != lc::kNoErr)
            return err;
        text->rebindStyleNameList(names);
        return lc::kNoErr;
    }
    HSTORELIST styles = 0;
    if (lc::ErrCode err = OpenStoreList(ctx.store, ctx.styleListId, 1, &styles); err != lc::kNoErr)
        return err;
    ListCloser closer(styles);
    return text->clearNewStyleFlags(styles);
}

}  // namespace

lc::ErrCode InsertLinkSourceMarker(StoryStorage* storage, const std::uint8_t* typeSpec,
                                   const std::uint8_t* paraSpec, const std::uint8_t* tabSpec,
                                   std::int32_t position, std::uint16_t field4,
                                   std::int32_t field8, std::int32_t field16,
                                   std::int32_t field12, std::int32_t field20,
                                   std::uint16_t field6, std::uint8_t subtype)
{
    Byte marker[kLinkMarkerRunSize] = {};
    lc::StoreLE16(marker, 1);
    marker[kMarkerPresentAt] = 1;
    marker[3] = subtype;
    lc::StoreLE16(marker + kGenMarkerPageAt, field4);
    lc::StoreLE16(marker + kGenMarkerLevelAt, field6);
    lc::StoreLE32(marker + kGenMarkerPubAt, static_cast<std::uint32_t>(field8));
    lc::StoreLE32(marker + kGenMarkerStoryAt, static_cast<std::uint32_t>(field12));
    lc::StoreLE32(marker + kGenMarkerKeyAt, static_cast<std::uint32_t>(field16));
    lc::StoreLE32(marker + kGenMarkerTargetAt, static_cast<std::uint32_t>(field20));
    const char character = static_cast<char>(kMarkerChar);
    return InsertTextWithRuns(storage, position, 1, &character, typeSpec, paraSpec, tabSpec,
                              nullptr, marker);
}

bool IsLinkMarkerAt(StoryStorage* storage, std::int32_t position)
{
    if (!storage || position < 0 || !storage->lists[kSlotLinkMarkers] || !storage->lists[kSlotChars] ||
        static_cast<std::uint32_t>(position) >= FSGetListElementCount(storage->lists[kSlotChars]))
        return false;
    const HSTORELIST chars = storage->lists[kSlotChars];
    const Byte* character = FSLockElement(chars, position, 0);
    if (!character)
        return false;
    const bool marker = *character == kMarkerChar;
    lc::IgnoreCode(FSReleaseElement(chars), "read only");
    if (!marker)
        return false;
    const HSTORELIST markers = storage->lists[kSlotLinkMarkers];
    std::int32_t index = 0;
    std::int32_t offset = 0;
    std::uint8_t* run = nullptr;
    if (FindRunAt(markers, CacheOfSlot(storage, kSlotLinkMarkers), position, &index, &offset, &run) !=
            lc::kNoErr ||
        !run)
        return false;
    const bool source = FSGetListElementSize(markers) > 3 && run[3] >= 8 && run[3] <= 12 &&
                        offset + 1 == static_cast<std::int32_t>(lc::LoadLE16(run));
    lc::IgnoreCode(FSReleaseElement(markers), "read only");
    return source;
}

lc::ErrCode InsertLinkMarker(StoryStorage* storage, const std::uint8_t* typeSpec,
                             const std::uint8_t* paraSpec, const std::uint8_t* tabSpec,
                             std::uint16_t field4, std::int32_t field8, std::uint16_t field6,
                             std::uint8_t subtype)
{
    return InsertLinkSourceMarker(storage, typeSpec, paraSpec, tabSpec, -2, field4, field8, 0, 0,
                                  0, field6, subtype);
}

lc::ErrCode StartGeneratedStory(GENSTORY* builder, PROGRESSREC* progress, std::int16_t* toolState,
                                std::int32_t majorSteps, std::int32_t minorSteps,
                                std::uint16_t progressString)
{
    if (!builder || !progress || !toolState)
        return lc::Fail(lc::kErrRefused);
    *builder = GENSTORY{};
    builder->storyId = -1;
    builder->titleSubtype = kMarkerIndexTitle;
    *progress = PROGRESSREC{};
    // The context is filled before the commit as well, so that an abort of a start that failed
    // there still knows the publication.
    GetPubContext(&builder->context);
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = StartProgressRec(majorSteps, minorSteps, 0, 0, progress);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err =
            SetProgressRecText(progress, progressString, nullptr, kGenStoryWaitString, nullptr);
        err != lc::kNoErr)
        return err;
    tools->exitToolMode(*toolState);
    *toolState = tools->toolState();
    const DEFAULTSREC& s = CurrentPub().settings;
    builder->startPage = s.currentPage;
    builder->startMaster = IsOnMasterPage(s) ? 1 : 0;
    if (lc::ErrCode err = CommitPub(toolState); err != lc::kNoErr)
        return err;
    builder->committed = 1;
    if (lc::ErrCode err = OpenPageLists(builder->startPage, 0, 0, builder->startMaster, 0);
        err != lc::kNoErr)
        return err;
    GetPubContext(&builder->context);
    return Step(progress);
}

lc::ErrCode BeginGeneratedStory(GENSTORY* builder, PROGRESSREC* progress,
                                std::uint32_t titleStyleString, const char* title)
{
    if (!builder)
        return lc::Fail(lc::kErrRefused);
    if (titleStyleString == kIndexTitleStyleString)
        builder->titleSubtype = kMarkerIndexTitle;
    else if (titleStyleString == kTocTitleStyleString)
        builder->titleSubtype = kMarkerTocTitle;
    else
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = CreateStory(&builder->context, &builder->storage); err != lc::kNoErr)
        return err;
    builder->storyId = builder->storage->storyId;
    if (lc::ErrCode err = Step(progress); err != lc::kNoErr)
        return err;
    if (builder->styles == 0)
        if (lc::ErrCode err = OpenStoreList(builder->context.store, builder->context.styleListId, 1,
                                            &builder->styles);
            err != lc::kNoErr)
            return err;
    if (lc::ErrCode err =
            AppendGeneratedPara(builder, builder->storage, titleStyleString, title);
        err != lc::kNoErr)
        return err;
    return Step(progress);
}

lc::ErrCode AppendGeneratedPara(GENSTORY* builder, StoryStorage* storage,
                                std::uint32_t styleString, const char* text)
{
    if (!builder || !storage || builder->styles == 0)
        return lc::Fail(lc::kErrRefused);
    if (!text || text[0] == '\0')
        return lc::kNoErr;
    StyleSpecs specs;
    if (lc::ErrCode err = GetNamedStyleSpecs(builder->styles, styleString, &specs);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = InsertLinkMarker(storage, specs.typeSpec, specs.paraSpec, specs.tabSpec,
                                           0xFFFF, -1, 0, builder->titleSubtype);
        err != lc::kNoErr)
        return err;
    // A copy with room for the paragraph mark: the caller's text stays as it is.
    std::string paragraph(text);
    paragraph.push_back('\r');
    for (std::size_t at = 0; at < paragraph.size();) {
        const auto count =
            static_cast<std::uint16_t>(std::min<std::size_t>(paragraph.size() - at, kMaxInsertCount));
        if (lc::ErrCode err = InsertTextWithRuns(storage, -2, count, paragraph.data() + at,
                                                 specs.typeSpec, specs.paraSpec, specs.tabSpec,
                                                 nullptr, nullptr);
            err != lc::kNoErr)
            return err;
        at += count;
    }
    return lc::kNoErr;
}

lc::ErrCode LoadStoryCursor(std::int32_t storyId, std::uint16_t placementMode,
                            std::int16_t* toolState)
{
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    {
        CurrentPubChange change;
        change->flow.pendingStoryId = storyId;
        change->flow.pendingBlockIndex = 0;
    }
    const std::int16_t state = placementMode == 1 ? kToolLoadingText2 : kToolLoadingText1;
    tools->setToolState(state);
    if (toolState)
        *toolState = state;
    return lc::kNoErr;
}

lc::ErrCode ReplaceStoryContents(GENSTORY* builder, std::int32_t oldId, std::int32_t newId)
{
    if (!builder || oldId == newId)
        return lc::Fail(lc::kErrRefused);
    const LinkServices* links = nullptr;
    if (lc::ErrCode err = GetServices(&links); err != lc::kNoErr)
        return err;
    PUBCONTEXT* ctx = &builder->context;
    HSTORELIST stories = 0;
    if (lc::ErrCode err = OpenStoreList(ctx->store, ctx->storyListId, 1, &stories);
        err != lc::kNoErr)
        return err;
    ListCloser closer(stories);
    StoryRecord old{};
    StoryRecord made{};
    std::int32_t oldIndex = -1;
    std::int32_t newIndex = -1;
    if (lc::ErrCode err = ReadStoryRecord(stories, oldId, &old, &oldIndex); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ReadStoryRecord(stories, newId, &made, &newIndex); err != lc::kNoErr)
        return err;

    // The block list: the old one stays, emptied, so that its text blocks take the new text.
    if (old.listIds[kSlotBlocks] == -1) {
        old.listIds[kSlotBlocks] = made.listIds[kSlotBlocks];
        made.listIds[kSlotBlocks] = -1;
    } else {
        if (lc::ErrCode err = EmptyBlockEntries(ctx->store, old.listIds[kSlotBlocks]);
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = DeleteStoreList(ctx->store, &made.listIds[kSlotBlocks]);
            err != lc::kNoErr)
            return err;
    }
    // Line runs, characters, type, paragraph and tab runs, then (past the inline objects)
    // link markers, range attributes and character features: the new story's lists.
    auto takeList = [&](int slot) {
        if (lc::ErrCode err = DeleteStoreList(ctx->store, &old.listIds[slot]); err != lc::kNoErr)
            return err;
        old.listIds[slot] = made.listIds[slot];
        made.listIds[slot] = -1;
        return lc::kNoErr;
    };
    for (const int slot : {kSlotLineRuns, kSlotChars, kSlotTypeSpecs, kSlotParaSpecs,
                           kSlotTabSpecs})
        if (lc::ErrCode err = takeList(slot); err != lc::kNoErr)
            return err;
    if (lc::ErrCode err = PourInlineObjects(ctx, &old, &made); err != lc::kNoErr)
        return err;
    for (const int slot : {kSlotLinkMarkers, kSlotRangeAttrs, kSlotCharFeatures})
        if (lc::ErrCode err = takeList(slot); err != lc::kNoErr)
            return err;

    old.flags = static_cast<std::uint16_t>(old.flags | kStoryNeedsCompose);
    if (old.linkKey != -1)
        if (lc::ErrCode err = links->deleteLink(ctx, old.linkKey); err != lc::kNoErr)
            return err;
    old.linkKey = made.linkKey;

    Byte* element = FSLockElement(stories, oldIndex, 0);
    if (!element)
        return lc::Fail(FSIterStatus(stories));
    std::memcpy(element, &old, sizeof old);
    FSSetListChanged(stories);
    const lc::ErrCode marked = FSMarkModified(FSGetListCurrentBlock(stories));
    lc::IgnoreCode(FSReleaseElement(stories), "written");
    if (marked != lc::kNoErr)
        return marked;
    newIndex = FSIndexOfId(stories, newId);
    if (newIndex < 0)
        return lc::Fail(kErrStoreNoId);
    return FSChangeElements(stories, 1, newIndex, 1, 0, 0);
}

lc::ErrCode ShowStoryPage(HSTORE store, std::int16_t storiesListId, std::int32_t storyId,
                          std::int16_t pageListId, std::int16_t masterListId,
                          std::int16_t* toolState)
{
    const ToolsServices* tools = nullptr;
    const ViewServices* view = nullptr;
    if (lc::ErrCode err = GetServices(&tools, &view); err != lc::kNoErr)
        return err;
    BlockEntry entry{};
    bool placed = false;
    lc::ErrCode err = ReadFirstBlockEntry(store, storiesListId, storyId, &entry, &placed);
    const std::int32_t pageId = entry.pageId;
    if (err == lc::kNoErr && placed && (!IsSpecialPageId(pageId) || pageId == kPasteboardPageId)) {
        const DEFAULTSREC& s = CurrentPub().settings;
        std::int16_t page = s.currentPage;
        bool master = IsOnMasterPage(s);
        if (!IsSpecialPageId(pageId)) {
            master = (entry.flags & kBlockEntryOnMaster) != 0;
            HSTORELIST list = 0;
            err = OpenStoreList(store, master ? masterListId : pageListId, 0, &list);
            if (err == lc::kNoErr) {
                const std::int32_t at = PageIdToIndex(list, pageId, master);
                lc::IgnoreCode(CloseStoreList(&list), "read only");
                if (at >= 0)
                    page = static_cast<std::int16_t>(at);
                else
                    master = IsOnMasterPage(s);
            }
        }
        if (err == lc::kNoErr && (page != s.currentPage || master != IsOnMasterPage(s))) {
            std::int16_t state = toolState ? *toolState : tools->toolState();
            err = SwitchPage(&state, page, 0, 0, 1, master ? 1 : 0);
            if (toolState)
                *toolState = state;
        }
        ShortRect block{};
        if (err == lc::kNoErr && FindTextBlockOnPage(storyId, entry.id, &block))
            view->centerViewOnPagePoint(
                static_cast<std::int16_t>((static_cast<std::int32_t>(block.left) + block.right) / 2),
                block.top);
    }
    tools->invalPubView();
    return err;
}

lc::ErrCode FinishGeneratedStory(GENSTORY* builder, PROGRESSREC* progress,
                                 std::int16_t* toolState, std::int16_t replace,
                                 std::int16_t pageListId, std::int16_t masterListId,
                                 std::uint16_t placementMode, std::uint16_t progressString,
                                 GeneratedStorySlot slot)
{
    if (!builder || !toolState || builder->storyId == -1)
        return lc::Fail(lc::kErrRefused);
    const StoryEditorServices* editor = nullptr;
    if (lc::ErrCode err = GetServices(&editor); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = CloseBuilderLists(builder); err != lc::kNoErr)
        return err;
    const PUBCONTEXT& ctx = builder->context;
    const std::int32_t oldId = SlotStoryId(slot);
    bool pour = false;
    if (replace)
        if (lc::ErrCode err = HasStory(ctx, oldId, &pour); err != lc::kNoErr)
            return err;

    if (pour) {
        if (lc::ErrCode err =
                SetProgressRecText(progress, progressString, nullptr, kGenStoryWaitString, nullptr);
            err != lc::kNoErr)
            return err;
        // A story editor's text buffer lets go of the old lists before they are replaced.
        ReleaseStoryStorage(ctx.store, oldId);
        if (lc::ErrCode err = ReplaceStoryContents(builder, oldId, builder->storyId);
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = Step(progress); err != lc::kNoErr)
            return err;
        lc::ErrCode shown = lc::kNoErr;
        if (IsStoryInStoryEditor(ctx.store, oldId)) {
            shown = RefreshPouredStory(ctx.store, oldId, *editor);
        } else {
            // A text buffer without a window reads its text again too.
            shown = RefreshOpenStories(ctx.store, oldId);
            if (shown == lc::kNoErr && editor->isStoryEditorActive()) {
                shown = OpenStoryEditorAt(ctx.store, oldId, 0, 0);
            } else if (shown == lc::kNoErr) {
                shown = StepProgressRec(progress, 0, 0, kShowPageUnits);
                if (shown == lc::kNoErr)
                    shown = ShowStoryPage(ctx.store, ctx.storyListId, oldId, pageListId,
                                          masterListId, toolState);
            }
        }
        if (shown != lc::kNoErr)
            return shown;
    } else if (editor->isStoryEditorActive()) {
        if (lc::ErrCode err = OpenStoryEditorAt(ctx.store, builder->storyId, 0, 0);
            err != lc::kNoErr)
            return err;
    } else {
        if (lc::ErrCode err = LoadStoryCursor(builder->storyId, placementMode, toolState);
            err != lc::kNoErr)
            return err;
    }
    if (lc::ErrCode err = Step(progress); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = EndProgressRec(progress); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterNewStyles(ctx); err != lc::kNoErr)
        return err;
    if (!pour)
        SetSlotStoryId(slot, builder->storyId);
    return lc::kNoErr;
}

lc::ErrCode AbortGeneratedStory(GENSTORY* builder, PROGRESSREC* progress, std::int16_t* toolState,
                                lc::ErrCode error, std::int16_t alertId)
{
    const ToolsServices* tools = nullptr;
    const ShellServices* shell = nullptr;
    if (!builder || GetServices(&tools, &shell) != lc::kNoErr)
        return error;
    std::int16_t localState = tools->toolState();
    if (!toolState)
        toolState = &localState;
    lc::IgnoreCode(CloseBuilderLists(builder), "everything the run wrote is discarded");
    if (builder->committed) {
        // A reopen that fails has shown its own alert and closed the publication. The reopen
        // shows the page the run was on when it failed (the page of the story it poured
        // into, say); the one it started on comes back.
        if (ReopenPubStore(toolState) == lc::kNoErr) {
            const DEFAULTSREC& s = CurrentPub().settings;
            if (s.currentPage != builder->startPage ||
                IsOnMasterPage(s) != (builder->startMaster != 0))
                lc::IgnoreCode(SwitchPage(toolState, builder->startPage, 0, 0, 1,
                                          builder->startMaster),
                               "the publication is whole on the other page too");
        }
    } else {
        if (builder->storyId != -1)
            lc::IgnoreCode(DeleteStory(&builder->context, builder->storyId),
                           "the run's error is the answer");
        lc::IgnoreCode(RemoveNewStyles(builder->context.store, builder->context.styleListId),
                       "the run's error is the answer");
    }
    if (CurrentPub().flow.pendingStoryId == builder->storyId && builder->storyId != -1)
        CurrentPubChange()->flow.pendingStoryId = -1;
    if (*toolState != 1) {
        tools->setToolState(kToolStatePubOpen);
        *toolState = kToolStatePubOpen;
    }
    builder->committed = 0;
    builder->storyId = -1;
    if (progress)
        lc::IgnoreCode(EndProgressRec(progress), "the run's error is the answer");
    if (error != kErrUserCancelled)
        shell->errorAlertWithReason(alertId, static_cast<std::int16_t>(error));
    return error;
}
