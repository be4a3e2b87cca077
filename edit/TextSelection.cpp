#include "edit/TextSelection.h"

#include "edit/TextClick.h"

#include "edit/TextCaret.h"
#include "edit/TextEntry.h"
#include "edit/TextLocate.h"
#include "edit/TextTyping.h"
#include "edit/TextUndo.h"
#include "foundation/DoubleByte.h"
#include "platform/store/Store.h"
#include "store/PageNumberMarkers.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/services/EditServices.h"
#include "text/EditStory.h"
#include "text/Paragraphs.h"
#include "text/RunLists.h"
#include "text/OpenStoryList.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"

#include <cstring>

namespace {

// The bytes of the TypeSpec that typed text never carries: the inline-graphic run flag (bit 0
// of byte 15) and the word at byte 16.
constexpr std::size_t kTypeSpecInlineFlagAt = 15;
constexpr std::size_t kTypeSpecInlineWordAt = 16;

bool IsSelectionStory(const StoryStorage* storage)
{
    const TextEditState& t = TextEdit();
    return storage != nullptr && t.selStoryId != -1 && storage->storyId == t.selStoryId;
}

std::uint32_t MovedBeyond(std::uint32_t position, std::uint32_t at, std::int32_t delta)
{
    return position > at ? static_cast<std::uint32_t>(static_cast<std::int64_t>(position) + delta)
                         : position;
}

// Copies the run of `slot` at (or before) `position` into `out` (`size` bytes).
lc::ErrCode CopyRun(StoryStorage* story, int slot, std::int32_t position, bool before,
                    std::uint8_t* out, std::size_t size)
{
    const HSTORELIST list = story->lists[slot];
    std::int32_t index = 0, offset = 0;
    std::uint8_t* run = nullptr;
    lc::ErrCode err = before
                          ? FindRunBefore(list, CacheOfSlot(story, slot), position, &index,
                                          &offset, &run)
                          : FindRunAt(list, CacheOfSlot(story, slot), position, &index, &offset,
                                      &run);
    if (err == lc::kNoErr && run != nullptr)
        std::memcpy(out, run, size);
    if (run != nullptr)
        if (lc::ErrCode released = FSReleaseElement(list); err == lc::kNoErr)
            err = released;
    return err;
}

}  // namespace

TextEditState& TextEdit()
{
    static TextEditState state;
    return state;
}

void ResetTextEdit()
{
    TextEdit() = TextEditState{};
}

void GetTextSelRange(std::uint32_t* start, std::uint32_t* length, std::int32_t* blockId)
{
    const TextEditState& t = TextEdit();
    const bool activeLower = t.active.position < t.anchor.position;
    const TextSelEnd& low = activeLower ? t.active : t.anchor;
    const TextSelEnd& high = activeLower ? t.anchor : t.active;
    if (start)
        *start = low.position;
    if (length)
        *length = high.position - low.position;
    if (blockId)
        *blockId = low.blockId;
}

void AdvanceCaret(StoryStorage* storage, std::int32_t count)
{
    TextEditState& t = TextEdit();
    if (!IsSelectionStory(storage) || t.anchor.position != t.active.position)
        return;
    for (TextSelEnd* end : {&t.anchor, &t.active, &t.extAnchor})
        end->position = static_cast<std::uint32_t>(static_cast<std::int64_t>(end->position) +
                                                   count);
}

void AdjustSelectionForEdit(StoryStorage* storage, std::int32_t position,
                            std::int32_t delta)
{
    if (!IsSelectionStory(storage) || position < 0)
        return;
    TextEditState& t = TextEdit();
    const auto at = static_cast<std::uint32_t>(position);
    for (TextSelEnd* end : {&t.anchor, &t.active, &t.extAnchor})
        end->position = MovedBeyond(end->position, at, delta);
    for (std::uint32_t* typed : {&t.undoTypedStart, &t.undoTypedEnd})
        if (*typed != kNoTypedPos)
            *typed = MovedBeyond(*typed, at, delta);
}

lc::ErrCode OpenSelectionStory()
{
    TextEditState& t = TextEdit();
    if (t.selStory != nullptr)
        return lc::kNoErr;
    if (t.selStoryId == -1)
        return lc::Fail(lc::kErrRefused);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    ResetDbcsCache();
    StoryStorage* story = nullptr;
    if (lc::ErrCode err = OpenStoryStorage(&ctx, t.selStoryId, 1, &story); err != lc::kNoErr)
        return err;
    const std::int16_t kept = (story->flags & kStoryKeptForEditor) != 0 ? 1 : 0;
    if (lc::ErrCode err = SetStoryStateBits(story, 1, 1, kept); err != lc::kNoErr) {
        lc::IgnoreCode(CloseStoryStorage(story), "the story is given back as it was");
        return err;
    }
    t.selStory = story;
    return lc::kNoErr;
}

lc::ErrCode CloseSelectionStory()
{
    TextEditState& t = TextEdit();
    lc::ErrCode first = ReleaseUndoStory(&t.undoStory, nullptr);
    if (t.selStory == nullptr)
        return first;
    StoryStorage* story = t.selStory;
    const std::int16_t placed = (story->flags & kStoryPlaced) != 0 ? 1 : 0;
    const std::int16_t kept = (story->flags & kStoryKeptForEditor) != 0 ? 1 : 0;
    if (lc::ErrCode err = SetStoryStateBits(story, placed, 0, kept); err != lc::kNoErr)
        return first != lc::kNoErr ? first : err;
    t.selStory = nullptr;
    if (lc::ErrCode err = CloseStoryStorage(story); first == lc::kNoErr)
        first = err;
    return first;
}

lc::ErrCode LoadTypeSpecsAt(std::uint32_t position, std::uint32_t length)
{
    TextEditState& t = TextEdit();
    StoryStorage* story = t.selStory;
    if (story == nullptr)
        return lc::Fail(lc::kErrRefused);
    const auto pos = static_cast<std::int32_t>(position);
    bool own = length != 0 || position == 0;
    if (!own) {
        std::int16_t boundary = 0;
        if (IsWordBoundary(story, pos, &boundary) == lc::kNoErr && boundary != 0)
            own = GetDbcsByteKind(story, pos - 1) == lc::kByteSingle;
    }
    if (lc::ErrCode err = CopyRun(story, kSlotTypeSpecs, pos, !own, t.typingTypeSpec,
                                  kTypingTypeSpecSize);
        err != lc::kNoErr)
        return err;
    t.typingTypeSpec[kTypeSpecInlineFlagAt] &= 0xFE;
    t.typingTypeSpec[kTypeSpecInlineWordAt] = 0;
    t.typingTypeSpec[kTypeSpecInlineWordAt + 1] = 0;
    if (lc::ErrCode err = CopyRun(story, kSlotParaSpecs, pos, false, t.typingParaSpec,
                                  kTypingParaSpecSize);
        err != lc::kNoErr)
        return err;
    return CopyRun(story, kSlotTabSpecs, pos, false, t.typingTabSpec, kTypingTabSpecSize);
}

lc::ErrCode CloseEditedStoryIfEmpty()
{
    TextEditState& t = TextEdit();
    if (lc::ErrCode err = OpenSelectionStory(); err != lc::kNoErr)
        return err;
    const bool empty = StoryCharCount(t.selStory) == 0;
    const std::int32_t storyId = t.selStoryId;
    if (CloseSelectionStory() != lc::kNoErr || !empty)
        return 1;
    return TidyStoryAfterEdit(storyId, true);
}

lc::ErrCode SetTextSelEnds(std::int32_t storyId, std::int32_t startBlock, std::int32_t start,
                           std::int32_t endBlock, std::int32_t end)
{
    if (storyId == -1 || startBlock < 0 || endBlock < 0 || start < 0 || end < start)
        return lc::Fail(lc::kErrRefused);
    TextEditState& t = TextEdit();
    if (t.selStoryId != storyId) {
        if (lc::ErrCode err = CloseSelectionStory(); err != lc::kNoErr)
            return err;
        t.selStoryId = storyId;
    }
    if (lc::ErrCode err = OpenSelectionStory(); err != lc::kNoErr)
        return err;
    if (static_cast<std::uint32_t>(end) > StoryCharCount(t.selStory))
        return lc::Fail(lc::kErrRefused);
    t.anchor = TextSelEnd{};
    t.anchor.blockIndex = static_cast<std::uint32_t>(startBlock);
    t.anchor.position = static_cast<std::uint32_t>(start);
    t.active = TextSelEnd{};
    t.active.blockIndex = static_cast<std::uint32_t>(endBlock);
    t.active.position = static_cast<std::uint32_t>(end);
    t.extAnchor = t.anchor;
    t.selUnit = 0;
    return lc::kNoErr;
}

lc::ErrCode DeleteEmptiedStory(PUBCONTEXT* ctx, std::int32_t storyId)
{
    if (ctx == nullptr || storyId == -1)
        return lc::Fail(lc::kErrRefused);
    StoryStorage* storage = nullptr;
    if (lc::ErrCode err = OpenStoryStorage(ctx, storyId, 1, &storage); err != lc::kNoErr)
        return err;
    lc::ErrCode err = StoryCharCount(storage) != 0 ? lc::Fail(lc::kErrRefused) : lc::kNoErr;
    if (err == lc::kNoErr)
        err = UpdateStoryTextBlocks(storage, kBlocksDelete);
    if (lc::ErrCode closed = CloseStoryStorage(storage); err == lc::kNoErr)
        err = closed;
    if (err != lc::kNoErr)
        return err;
    if (IsStoryInStoryEditor(ctx->store, storyId)) {
        SetStoryPlacedFlag(ctx->store, storyId, false);
        return lc::kNoErr;
    }
    return DeleteStory(ctx, storyId);
}

void LeaveTextEdit(std::int16_t* state)
{
    TextEditState& t = TextEdit();
    const std::int16_t s = state ? *state : kToolTextIdle;
    if (s == kToolTextCaret || s == kToolTextEntered)
        StopCaret();
    // The typing undo works on the selection's story: without it the record is final.
    if (CurrentUndo().undoA == &UndoTypingProc)
        lc::IgnoreCode(CommitUndo(nullptr), "a commit answers kNoErr");
    if (s == kToolTextCaret && t.selStoryId != -1)
        lc::IgnoreCode(CloseEditedStoryIfEmpty(), "a story that cannot go stays as it is");
    lc::IgnoreCode(CloseSelectionStory(), "the story's storage is freed all the same");
    t.selStoryId = -1;
    if (state)
        *state = kToolTextIdle;
}

void SetTextSelectionEntries(EditServices* table)
{
    table->getTextSelRange = [](std::int32_t* start, std::int32_t* length,
                                std::int32_t* storyId) {
        if (TextEdit().selStoryId == -1)
            return false;
        std::uint32_t s = 0, n = 0;
        GetTextSelRange(&s, &n, nullptr);
        if (start)
            *start = static_cast<std::int32_t>(s);
        if (length)
            *length = static_cast<std::int32_t>(n);
        if (storyId)
            *storyId = TextEdit().selStoryId;
        return true;
    };
    table->openSelectionStory = [](StoryStorage** storage) {
        const lc::ErrCode err = OpenSelectionStory();
        *storage = err == lc::kNoErr ? TextEdit().selStory : nullptr;
        return err;
    };
    table->closeSelectionStory = [] {
        lc::IgnoreCode(CloseSelectionStory(), "leaving the page frees the storage all the same");
    };
    table->leaveTextEdit = [] {
        std::int16_t& state = CurrentToolState();
        if (IsTextToolState(state))
            LeaveTextEdit(&state);
    };
    table->advanceCaret = &AdvanceCaret;
    table->collectTypeAhead = &CollectTypeAhead;
    table->expandToParagraphs = &ExpandToParagraphs;
    table->adjustSelectionForEdit = &AdjustSelectionForEdit;
    table->getTypingSpecs = [](std::uint8_t* type, std::uint8_t* para, std::uint8_t* tab) {
        const TextEditState& t = TextEdit();
        if (type)
            std::memcpy(type, t.typingTypeSpec, kTypingTypeSpecSize);
        if (para)
            std::memcpy(para, t.typingParaSpec, kTypingParaSpecSize);
        if (tab)
            std::memcpy(tab, t.typingTabSpec, kTypingTabSpecSize);
    };
    table->setTypingSpecs = [](const std::uint8_t* type, const std::uint8_t* para,
                               const std::uint8_t* tab) {
        TextEditState& t = TextEdit();
        if (type)
            std::memcpy(t.typingTypeSpec, type, kTypingTypeSpecSize);
        if (para)
            std::memcpy(t.typingParaSpec, para, kTypingParaSpecSize);
        if (tab)
            std::memcpy(t.typingTabSpec, tab, kTypingTabSpecSize);
    };
    table->loadTypeSpecsAt = [](std::int32_t storyId, std::int32_t position) {
        if (storyId != TextEdit().selStoryId || position < 0 || OpenSelectionStory() != lc::kNoErr)
            return;
        lc::IgnoreCode(LoadTypeSpecsAt(static_cast<std::uint32_t>(position), 0),
                       "the typing attributes stay as they were");
    };
    table->forgetTextSelStory = [] {
        lc::IgnoreCode(CloseSelectionStory(), "the story window takes the story over");
        TextEdit().selStoryId = -1;
    };
    table->removeTextSelMark = [](std::int16_t toolState) {
        if (toolState == kToolTextCaret || toolState == kToolTextEntered)
            StopCaret();
        else if (toolState == kToolTextRange)
            HiliteTextSelection(nullptr);
    };
    table->redrawTextHighlight = [] { HiliteTextSelectionInDC(nullptr); };
    // After a set of the typing attributes: the shown current formats and style follow
    // them (the caret's ends are found again for the new type by prepareCaretGeometry below).
    table->refreshTypingSpecs = [] {
        lc::IgnoreCode(RefreshCurrentSpecs(), "the palettes show what they could take");
    };
    table->startCaret = &StartCaret;
    table->holdCaret = &HoldCaret;
    table->resumeCaret = &ResumeCaret;
    table->caretAroundPaint = [](std::int16_t after) { CaretAroundPaint(after != 0); };
    table->locateTextSelection = &LocateTextSelection;
    table->setTextSelEnds = [](std::int32_t storyId, std::int32_t startBlock, std::int32_t start,
                               std::int32_t endBlock, std::int32_t end) {
        return SetTextSelEnds(storyId, startBlock, start, endBlock, end);
    };
    table->deleteEmptiedStory = &DeleteEmptiedStory;
    table->prepareCaretGeometry = &PrepareCaretGeometry;
}
