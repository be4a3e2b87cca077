/*
 * Keeps a typing operation undoable by holding the replaced text in a story on the scratch store,
 * next to a record of selection offsets and paragraph specs. PrepareTypingUndo starts, continues
 * or restarts that record, and SaveUndoText fills it before the text goes. UndoTypingProc deletes
 * the typed range, inserts the saved story and restores specs and selection, while its own steps
 * can build the record for the opposite direction. The open story and typed range live in
 * TextEdit(), the story's id in TypingUndo(), so both must be updated together.
 */
#include "edit/TextUndo.h"

#include "app/framework/Alerts.h"
#include "edit/TextTyping.h"
#include "platform/store/Store.h"
#include "store/PageRecords.h"
#include "store/StoreLists.h"
#include "text/Paragraphs.h"
#include "text/Restyle.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/TextSpecs.h"
#include "tools/Undo.h"

#include <algorithm>
#include <cstring>

namespace {

// The stories list made on the scratch store, and the store it was made on.
struct ScratchStories {
    HSTORE store = 0;
    std::int16_t listId = -1;
};

// One cached pair for the whole program; ScratchPubContext replaces it when the store changes or
// the list no longer checks out.
ScratchStories& Scratch()
{
    static ScratchStories scratch;
    return scratch;
}

// Whether `id` names a stories list of `store` (a store made again may reuse a handle).
bool IsStoriesList(HSTORE store, std::int16_t id)
{
    HSTORELIST list = 0;
    if (id <= 0 || FSOpenList(store, id, 0, &list) != lc::kNoErr)
        return false;
    const bool stories = FSGetListElementSize(list) == sizeof(StoryRecord);
    lc::IgnoreCode(FSCloseList(list), "opened read-only");
    return stories;
}

// The paragraph that the saved specs go back on: the one starting at `position` when it
// starts one, else the one holding the character before it.
lc::ErrCode RestoreParaSpecs(StoryStorage* story, TextEditChange* change,
                             const TypingUndoRecord& record)
{
    const auto pos = static_cast<std::int32_t>(change->position);
    if (pos >= static_cast<std::int32_t>(StoryCharCount(story)))
        return lc::kNoErr;
    std::int32_t start = pos;
    std::int16_t starts = 0;
    if (lc::ErrCode err = IsParagraphStart(story, pos, &starts); err != lc::kNoErr)
        return err;
    if (starts == 0)
        if (lc::ErrCode err = FindParaBoundary(story, pos, 0, &start); err != lc::kNoErr)
            return err;
    lc::ParaSpec para{};
    lc::TabSpec tab{};
    std::memcpy(&para, record.paraSpec, sizeof para);
    std::memcpy(&tab, record.tabSpec, sizeof tab);
    std::int32_t end = start;
    if (lc::ErrCode err = SetParagraphSpecs(story, start, para, tab, &end); err != lc::kNoErr)
        return err;
    // With changeEnd 12 and a paragraph ending at 40, changeEnd becomes 40, and clearing
    // recomposed makes the later recomposition take in the rest.
    if (end > static_cast<std::int32_t>(change->changeEnd)) {
        change->changeEnd = static_cast<std::uint32_t>(end);
        change->recomposed = 0;
    }
    change->changeStart = std::min(change->changeStart, static_cast<std::uint32_t>(start));
    return lc::kNoErr;
}

}  // namespace

// The specs are copied as raw bytes in both directions, so a size mismatch has to stop the build.
static_assert(sizeof(TypingUndoRecord::paraSpec) == sizeof(lc::ParaSpec) &&
              sizeof(TypingUndoRecord::tabSpec) == sizeof(lc::TabSpec));

TypingUndoRecord& TypingUndo()
{
    static TypingUndoRecord record{kRedoStringTyping, -1, 0, 0, 0, 0, {}, {}, 0};
    return record;
}

// Creates the stories list on first use. The context is written only after everything succeeded,
// so a failure leaves the caller's one untouched.
lc::ErrCode ScratchPubContext(PUBCONTEXT* ctx)
{
    const HSTORE store = CurrentPub().defaultsStore;
    if (ctx == nullptr || store == 0)
        return lc::Fail(lc::kErrRefused);
    ScratchStories& scratch = Scratch();
    if (scratch.store != store || !IsStoriesList(store, scratch.listId)) {
        std::int16_t id = -1;
        if (lc::ErrCode err = NewStoreList(store, kStoryRecordType, &id); err != lc::kNoErr)
            return err;
        scratch = ScratchStories{store, id};
    }
    *ctx = PUBCONTEXT{};
    ctx->store = store;
    ctx->storyListId = scratch.listId;
    ctx->defaultsStore = store;
    return lc::kNoErr;
}

// Either pointer may be null to skip its half. Closing comes before deleting, and a failed close
// does not prevent the delete; the first error is answered. The id becomes -1 only once the story
// is gone, so the caller can try again.
lc::ErrCode ReleaseUndoStory(StoryStorage** storage, std::int32_t* storyId)
{
    lc::ErrCode first = lc::kNoErr;
    if (storage != nullptr && *storage != nullptr) {
        StoryStorage* story = *storage;
        *storage = nullptr;
        first = CloseStoryStorage(story);
    }
    if (storyId != nullptr && *storyId != -1) {
        PUBCONTEXT ctx{};
        lc::ErrCode err = ScratchPubContext(&ctx);
        if (err == lc::kNoErr)
            err = DeleteStory(&ctx, *storyId);
        if (err == lc::kNoErr)
            *storyId = -1;
        first = FirstFailure(first, err);
    }
    return first;
}

// Empties the undo story and records the state before a replacement. Offsets count back from the
// end of the replaced range: position 10 and length 5 give end 15, so an anchor at 10 stores 5 and
// an active end at 15 stores 0.
lc::ErrCode SaveUndoText(TextEditChange* change)
{
    TextEditState& t = TextEdit();
    TypingUndoRecord& r = TypingUndo();
    const std::uint32_t end = change->position + change->selLength;
    if (t.undoStory != nullptr) {
        if (const std::uint32_t n = StoryCharCount(t.undoStory); n != 0)
            if (lc::ErrCode err = DeleteStoryText(t.undoStory, 0, n); err != lc::kNoErr)
                return err;
    }
    if (change->selectionIntact) {
        r.anchorOffset = end - t.anchor.position;
        r.extAnchorOffset = end - t.extAnchor.position;
        r.activeOffset = end - t.active.position;
    } else {
        // The selection ends no longer match the text, so undo will collapse the selection to the
        // end of the restored range.
        r.anchorOffset = r.extAnchorOffset = r.activeOffset = 0;
    }
    r.selUnit = static_cast<std::int16_t>(t.selUnit);
    r.appendedCount = 0;
    lc::ParaSpec para{};
    lc::TabSpec tab{};
    if (lc::ErrCode err =
            GetParaSpecsAt(t.selStory, static_cast<std::int32_t>(end), &para, &tab);
        err != lc::kNoErr)
        return err;
    std::memcpy(r.paraSpec, &para, sizeof para);
    std::memcpy(r.tabSpec, &tab, sizeof tab);
    // Without a typed range, PrepareTypingUndo skips its adjacency test until a new range is set.
    t.undoTypedStart = t.undoTypedEnd = kNoTypedPos;
    change->newUndoRecord = 1;
    change->undoCapture = 1;
    return lc::kNoErr;
}

// Must run while the selected text is still in place, because SaveUndoText reads the selection and
// the paragraph specs from it.
lc::ErrCode PrepareTypingUndo(TextEditChange* change)
{
    TextEditState& t = TextEdit();
    TypingUndoRecord& r = TypingUndo();
    if (CurrentUndo().undoString != kUndoStringNone &&
        CurrentUndo().undoString != kUndoStringTyping)
        lc::IgnoreCode(CommitUndo(nullptr), "the previous operation is final either way");
    UndoState& u = CurrentUndo();
    if (u.undoString == kUndoStringNone) {
        // A record forgotten without its commit hook leaves its story behind: it goes now.
        t.undoTypedStart = t.undoTypedEnd = kNoTypedPos;
        std::int32_t leftOver = r.undoStoryId;   // by value: the record is packed
        lc::IgnoreCode(ReleaseUndoStory(&t.undoStory, &leftOver),
                       "a scratch story left over is not this record's");
        // Set even if the release failed, so that the branch below creates a new story.
        r.undoStoryId = -1;
        change->newUndoRecord = 1;
        u.undoA = &UndoTypingProc;
        u.commitA = &DropTypingUndo;
        u.undoString = kUndoStringTyping;
        r.oppositeString = kRedoStringTyping;
    } else {
        change->newUndoRecord = 0;
    }
    // Also reached with an existing typing operation whose story is missing, for example after its
    // creation failed.
    if (r.undoStoryId == -1) {
        PUBCONTEXT ctx{};
        if (lc::ErrCode err = ScratchPubContext(&ctx); err != lc::kNoErr)
            return err;
        StoryStorage* story = nullptr;
        if (lc::ErrCode err = CreateStoryOfKind(&ctx, 1, &story); err != lc::kNoErr)
            return err;
        // Passing no id closes the old storage without deleting a story.
        lc::IgnoreCode(ReleaseUndoStory(&t.undoStory, nullptr), "replaced by the new story");
        t.undoStory = story;
        r.undoStoryId = story->storyId;
        return SaveUndoText(change);
    }
    // The record follows typing only where it left off: the change must replace text up to
    // the typed range's end or start there. Anywhere else it starts again from here.
    if (t.undoTypedEnd != kNoTypedPos &&
        (change->position > t.undoTypedEnd ||
         change->position + change->selLength < t.undoTypedEnd)) {
        // SaveUndoText empties the story only when it is open; left closed, it would keep the
        // earlier text.
        if (lc::ErrCode err = OpenTypingUndoStory(); err != lc::kNoErr)
            return err;
        return SaveUndoText(change);
    }
    return lc::kNoErr;
}

// Succeeds without doing anything when the story is already open or no story exists.
lc::ErrCode OpenTypingUndoStory()
{
    TextEditState& t = TextEdit();
    const std::int32_t id = TypingUndo().undoStoryId;
    if (t.undoStory != nullptr || id == -1)
        return lc::kNoErr;
    PUBCONTEXT ctx{};
    if (lc::ErrCode err = ScratchPubContext(&ctx); err != lc::kNoErr)
        return err;
    return OpenStoryStorage(&ctx, id, 1, &t.undoStory);
}

void DropTypingUndo(void*)
{
    TextEditState& t = TextEdit();
    t.undoTypedStart = t.undoTypedEnd = kNoTypedPos;
    std::int32_t id = TypingUndo().undoStoryId;   // by value: the record is packed
    const lc::ErrCode err = ReleaseUndoStory(&t.undoStory, &id);
    // If the deletion failed, the id stays in the record, and the next new record tries the
    // release again.
    TypingUndo().undoStoryId = id;
    lc::IgnoreCode(err, "a story the scratch store keeps harms nothing");
}

// Serves both undo and redo, as the two strings swap on each run. Ownership of the story moves to
// locals first; otherwise PrepareTypingUndo, run by a step, would release it as a leftover before
// its text is back.
void UndoTypingProc(std::int16_t* state)
{
    TextEditState& t = TextEdit();
    // The record is taken over; the change below starts the record of the way back.
    const TypingUndoRecord record = TypingUndo();
    StoryStorage* undo = t.undoStory;
    std::int32_t undoId = record.undoStoryId;
    t.undoStory = nullptr;
    TypingUndo().undoStoryId = -1;
    // Copied now because starting a new record resets both positions.
    const std::uint32_t typedStart = t.undoTypedStart;
    const std::uint32_t typedEnd = t.undoTypedEnd;
    UndoState& u = CurrentUndo();
    const std::uint16_t undoString = u.undoString;
    // Makes PrepareTypingUndo start a fresh record instead of continuing the one being undone.
    u.undoString = kUndoStringNone;

    lc::ErrCode err = lc::kNoErr;
    if (undo == nullptr && undoId != -1) {
        PUBCONTEXT ctx{};
        err = ScratchPubContext(&ctx);
        if (err == lc::kNoErr)
            err = OpenStoryStorage(&ctx, undoId, 0, &undo);
    }
    TextEditChange change{};
    if (err == lc::kNoErr)
        err = BeginTextChange(&change, true, state);
    if (err == lc::kNoErr) {
        lc::ErrCode step = lc::kNoErr;
        if (typedStart != kNoTypedPos && typedEnd > typedStart)
            step = DeleteTextSpans(&change, typedStart, typedEnd - typedStart,
                                   SpanCaller::UndoTyping);
        if (step == lc::kNoErr && undo != nullptr && StoryCharCount(undo) != 0)
            step = InsertTextOfStory(&change, undo, true);
        if (step == kStatusTypingContinues)
            step = lc::kNoErr;
        // Set after the steps, since PrepareTypingUndo writes the plain typing string. With the
        // redo string in place, the next typing commits this operation first.
        CurrentUndo().undoString = record.oppositeString;
        TypingUndo().oppositeString = undoString;
        if (step == lc::kNoErr) {
            step = RestoreParaSpecs(t.selStory, &change, record);
            // The offsets count back from where the replaced range ended.
            const std::uint32_t end = change.position - record.appendedCount;
            change.selectionIntact = 1;
            t.anchor.position = end - record.anchorOffset;
            t.extAnchor.position = end - record.extAnchorOffset;
            t.active.position = end - record.activeOffset;
            t.selUnit = record.selUnit;
            lc::IgnoreCode(RecomposeTextChange(&change, 0), "the end of the change recomposes");
            std::uint32_t start = 0, length = 0;
            GetTextSelRange(&start, &length, nullptr);
            lc::IgnoreCode(LoadTypeSpecsAt(start, length), "typing keeps the attributes it had");
        }
        // A change that began must be ended even when a step failed; the step's error takes
        // precedence.
        err = FirstFailure(step, EndTextChange(&change, state));
    }
    if (err == kStatusTypingContinues)
        err = lc::kNoErr;
    if (err != lc::kNoErr) {
        ErrorAlert(0, kUndoTypingAlert, static_cast<std::int16_t>(err));
        lc::IgnoreCode(CommitUndo(nullptr), "nothing is left to undo");
    }
    // Runs on success and failure alike, working on the locals, so the new record's story is not
    // affected.
    lc::IgnoreCode(ReleaseUndoStory(&undo, &undoId), "the taken-over story is not needed");
}
