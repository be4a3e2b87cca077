/*
 * Opens, creates, closes and deletes the stories of a publication, and serves calls that know a
 * story by its store and id alone. A story is a record in the stories list naming its streams by
 * list id, -1 for none; a StoryStorage holds the open handles of those lists, 0 for none, and its
 * own copy of the record's flags. Opening copies the record, opens the lists and checks that they
 * agree; closing a writable storage brings the record up to date with the storage. Deleting works
 * from the record and needs no storage. The store's entries at the end first derive a context from
 * the store, then go through the same record helpers.
 */
#include "text/Story.h"

#include "text/OpenStoryList.h"
#include "text/RunLists.h"

#include "store/DefaultsRecord.h"
#include "store/NeutralServices.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/Segment.h"
#include "store/StoreDescription.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/LinkServices.h"
#include "store/services/StoryServices.h"

#include "platform/base/ByteOrder.h"
#include "platform/base/HandleSeeds.h"
#include "platform/base/HandleTable.h"

#include <cstring>
#include <memory>
#include <new>

// A StoryStorage owns the handles of its streams from open (or create) to close; the stories
// list is opened only for the moment a record is read or written, so a storage holds no
// element of it. A stream's handle is writable exactly when the storage is. Runs are edited
// through RunLists.h; the record changes only here, at create, close, delete and by
// SetStoryStateBits.

namespace {

using Byte = std::uint8_t;

constexpr lc::ErrCode kErrNoStorage = 5405;   // the storage object could not be allocated
// The least element size at which DeleteStoryLists reads objects out of an inline-object list; a
// list with shorter elements is deleted without a look into its runs.
constexpr std::size_t kInlineObjectRunSize = 294;
// The object's SEGMENT starts here, behind the run's length word and the anchor byte at
// kMarkerPresentAt.
constexpr std::size_t kInlineSegmentAt = 4;

// The stories list of the context, its elements checked to be story records.
lc::ErrCode OpenStories(const PUBCONTEXT* ctx, std::int16_t writable, HSTORELIST* list)
{
    *list = 0;
    if (!ctx)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = FSOpenList(ctx->store, ctx->storyListId, writable, list);
        err != lc::kNoErr)
        return err;
    // ReadRecord and WriteRecord copy a whole StoryRecord to or from an element, so this exact
    // size test is what keeps those copies inside it.
    if (FSGetListElementSize(*list) != sizeof(StoryRecord) ||
        FSGetListType(*list) != kStoryRecordType) {
        // Closed here because callers that get an error return at once, without closing anything.
        lc::IgnoreCode(FSCloseList(*list), "not a stories list");
        *list = 0;
        return lc::Fail(kErrStoreDamaged);
    }
    return lc::kNoErr;
}

// Reads story `storyId`'s record into *record; *index its element (may be null).
lc::ErrCode ReadRecord(HSTORELIST stories, std::int32_t storyId, StoryRecord* record,
                       std::int32_t* index)
{
    const std::int32_t at = FSIndexOfId(stories, storyId);
    // A negative index can mean that no record has the id or that the search itself failed. The
    // list's status tells the two apart: kErrStoreNoId is answered only when the status is clear.
    if (at < 0)
        return lc::Fail(FSIterStatus(stories) != lc::kNoErr ? FSIterStatus(stories)
                                                            : kErrStoreNoId);
    const Byte* element = FSLockElement(stories, at, 0);
    if (!element)
        return lc::Fail(FSIterStatus(stories));
    // The caller works on a copy, so the lock can go at once and the list may then be closed or
    // changed.
    std::memcpy(record, element, sizeof *record);
    lc::IgnoreCode(FSReleaseElement(stories), "copied");
    if (index)
        *index = at;
    return lc::kNoErr;
}

// Overwrites the whole element, so callers read the record, change their fields and write it back.
// The index must come from the same opening of the list, with no element added or removed since.
lc::ErrCode WriteRecord(HSTORELIST stories, std::int32_t index, const StoryRecord& record)
{
    Byte* element = FSLockElement(stories, index, 0);
    if (!element)
        return lc::Fail(FSIterStatus(stories));
    std::memcpy(element, &record, sizeof record);
    FSSetListChanged(stories);
    // The block marked is the list's current one, so this comes while the element is still locked
    // and before anything moves the list elsewhere.
    const lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(stories));
    lc::IgnoreCode(FSReleaseElement(stories), "written");
    return err;
}

// Where the loops that open, check, create and delete streams begin: a plain story has none of the
// slots before kSlotChars, so they are left alone.
int FirstSlot(std::int16_t plain) { return plain ? kSlotChars : kSlotBlocks; }

// Works on a storage that is only partly opened, since slots still 0 are skipped; the failure
// paths of open and create depend on that. Each slot is set to 0, so a second call finds nothing
// to close.
void CloseStreams(StoryStorage* storage)
{
    for (int slot = kStorySlotCount - 1; slot >= 0; --slot) {
        if (storage->lists[slot])
            lc::IgnoreCode(FSCloseList(storage->lists[slot]), "closing: nothing to write back");
        storage->lists[slot] = 0;
    }
}

// Whether any run of a marker list has something anchored.
bool AnyAnchored(HSTORELIST list)
{
    const std::uint32_t count = FSGetListElementCount(list);
    bool any = false;
    for (std::uint32_t i = 0; i < count && !any; ++i) {
        const Byte* run = FSLockElement(list, static_cast<std::int32_t>(i), 0);
        // Only the value 1 counts as anchored, and the first such run ends the loop.
        any = run && run[kMarkerPresentAt] == 1;
    }
    // The loop itself releases nothing; this one release ends the lock on whichever run it stopped
    // at.
    lc::IgnoreCode(FSReleaseElement(list), "read");
    return any;
}

// The open storages, which the table owns from open (or create) to close.
lc::HandleTable<StoryStorage>& Storages()
{
    // Made at the first call and shared by all storages of the process.
    static lc::HandleTable<StoryStorage> storages{lc::kStoryStorageSeed};
    return storages;
}

// A new storage of the record, with its handle; null when it cannot be made.
StoryStorage* NewStorage(const PUBCONTEXT* ctx, const StoryRecord& record,
                         std::int32_t writable)
{
    std::unique_ptr<StoryStorage> made(new (std::nothrow) StoryStorage{});
    if (!made)
        return nullptr;
    // Taken before the move empties `made`. It may be used only once Add has answered a handle
    // other than 0.
    StoryStorage* storage = made.get();
    const std::uint32_t handle = Storages().Add(std::move(made));
    if (handle == 0)
        return nullptr;   // the table was full and has destroyed it
    storage->handle = handle;
    // A copy, so the storage does not depend on the caller's context living on; CloseStoryStorage
    // opens the stories list again through it.
    storage->context = *ctx;
    storage->storyId = record.id;
    storage->writable = writable ? 1 : 0;
    storage->plain = (record.flags & kStoryPlain) ? 1 : 0;
    // From here on the storage has flags of its own. Changes to them stay in memory until a
    // writable storage is closed, when they replace the record's flags.
    storage->flags = static_cast<std::int16_t>(record.flags);
    return storage;
}

// Destroys the storage and retires its handle.
void FreeStorage(StoryStorage* storage)
{
    // Closes no list, so CloseStreams comes first wherever this is called; the pointer is dead
    // afterwards.
    lc::IgnoreCode(Storages().Remove(storage->handle), "every storage is in the table");
}

}  // namespace

// Looks a handle up in the table that owns the storages. The pointer given out still belongs to
// the table and is good only until CloseStoryStorage, so code that may outlast the story should
// keep the handle instead.
lc::ErrCode FindStoryStorage(std::uint32_t handle, StoryStorage** storage)
{
    if (!storage)
        return lc::Fail(lc::kErrRefused);
    return Storages().Find(handle, storage);
}

// The character list has one element per character, so its element count is the length. A null
// storage and one without a character list also answer 0, which is why CheckStoryStreams tests for
// the missing list itself.
std::uint32_t StoryCharCount(const StoryStorage* storage)
{
    return storage && storage->lists[kSlotChars]
               ? FSGetListElementCount(storage->lists[kSlotChars])
               : 0;
}

// Checks in two passes: first each open list's type and element size against its slot, then each
// run list's total against the character count. With 12 characters, runs of 5 and 7 pass, while 5
// and 6 make 11 and answer kErrStoreDamaged. An empty story passes with a single run of length 0.
lc::ErrCode CheckStoryStreams(const StoryStorage* storage)
{
    if (!storage)
        return lc::Fail(lc::kErrRefused);
    for (int slot = FirstSlot(storage->plain); slot < kStorySlotCount; ++slot) {
        const HSTORELIST list = storage->lists[slot];
        // A missing list is no damage here; the character list alone is required, by the test
        // after this loop.
        if (!list)
            continue;
        if (FSGetListType(list) != kStorySlotTypes[slot] ||
            FSGetListElementSize(list) != kStorySlotSizes[slot])
            return lc::Fail(kErrStoreDamaged);
    }
    if (!storage->lists[kSlotChars])
        return lc::Fail(kErrStoreDamaged);
    const std::uint32_t chars = StoryCharCount(storage);
    for (int slot = kFirstRunSlot; slot < kStorySlotCount; ++slot) {
        const HSTORELIST list = storage->lists[slot];
        if (!list)
            continue;
        std::uint32_t total = 0;
        // A list that is there but has no runs fails in SumRunLengths, even when the story has no
        // characters.
        if (lc::ErrCode err = SumRunLengths(list, &total); err != lc::kNoErr)
            return err;
        if (total != chars)
            return lc::Fail(kErrStoreDamaged);
    }
    return lc::kNoErr;
}

// A plain story has no block list to compare with its text, so it answers 0 just as a null storage
// does. The overload taking the two lists does the comparing.
std::int16_t CheckBlockListTotal(const StoryStorage* storage)
{
    if (!storage || storage->plain)
        return 0;
    return CheckBlockListTotal(storage->lists[kSlotBlocks], storage->lists[kSlotChars]);
}

// The record is copied and the stories list closed before any stream is opened. *storage is set
// only after all checks have passed, so on each failure it is null (when given) and the lists
// opened so far are closed again.
lc::ErrCode OpenStoryStorage(const PUBCONTEXT* ctx, std::int32_t storyId, std::int32_t writable,
                             StoryStorage** storage)
{
    if (!storage)
        return lc::Fail(lc::kErrRefused);
    *storage = nullptr;
    HSTORELIST stories = 0;
    if (lc::ErrCode err = OpenStories(ctx, 0, &stories); err != lc::kNoErr)
        return err;
    StoryRecord record{};
    const lc::ErrCode read = ReadRecord(stories, storyId, &record, nullptr);
    // Closed before the result of the read is looked at, so that both outcomes give the list back.
    lc::IgnoreCode(FSCloseList(stories), "opened read-only");
    if (read != lc::kNoErr)
        return read;
    // FIXME: a read-only open while the layout selection or the story editor holds the same
    // story writable takes the inline-object and link-marker lists from that storage; neither
    // holder is built yet, so the record's words are taken as they are.
    StoryStorage* opened = NewStorage(ctx, record, writable);
    if (!opened)
        return lc::Fail(kErrNoStorage);
    for (int slot = FirstSlot(opened->plain); slot < kStorySlotCount; ++slot) {
        // The slot keeps its 0, which the rest of the code takes as having no such list.
        if (record.listIds[slot] == -1)
            continue;
        const lc::ErrCode err = FSOpenList(ctx->store, record.listIds[slot],
                                           opened->writable ? 1 : 0, &opened->lists[slot]);
        if (err != lc::kNoErr) {
            // The handles live in the storage, so they have to be closed before it is freed.
            CloseStreams(opened);
            FreeStorage(opened);
            return err;
        }
    }
    // Done last, when every list is open, so no caller gets a storage whose run lengths disagree
    // with its text.
    if (lc::ErrCode err = CheckStoryStreams(opened); err != lc::kNoErr) {
        CloseStreams(opened);
        FreeStorage(opened);
        return err;
    }
    *storage = opened;
    return lc::kNoErr;
}

lc::ErrCode CreateStory(const PUBCONTEXT* ctx, StoryStorage** storage)
{
    // A publication's story has a block list and line runs; the clipboard slots make their
    // plain stories with CreateStoryOfKind.
    return CreateStoryOfKind(ctx, 0, storage);
}

// Adds a record to get the story's id, makes and opens the lists, and writes the list ids into the
// record at the end. The stories list stays open throughout, so a failure at any step can take the
// record out again along with the lists made so far.
lc::ErrCode CreateStoryOfKind(const PUBCONTEXT* ctx, std::int16_t plain, StoryStorage** storage)
{
    if (!storage)
        return lc::Fail(lc::kErrRefused);
    *storage = nullptr;
    HSTORELIST stories = 0;
    if (lc::ErrCode err = OpenStories(ctx, 1, &stories); err != lc::kNoErr)
        return err;
    std::uint8_t* element = nullptr;
    if (lc::ErrCode err = FSInsertElements(stories, -2, 1, 1, &element); err != lc::kNoErr) {
        lc::IgnoreCode(FSCloseList(stories), "nothing inserted");
        return err;
    }
    StoryRecord record{};
    std::memcpy(&record, element, sizeof record);   // zeroed, its id given
    // Asked while the new element is still the list's current one; WriteRecord needs the index
    // once the lists exist.
    const std::int32_t index = FSCurrentIndex(stories);
    lc::IgnoreCode(FSReleaseElement(stories), "read");
    // FIXME: a new story's flags start from the publication's story-flags default (composition
    // flag included), which the state record does not carry yet; they start from 0 here.
    record.flags = plain ? kStoryPlain : 0;
    // DeleteStory takes any other value for a link to delete.
    record.linkKey = -1;
    // The new element is zeroed, but 0 does not mean "no list". Without the -1 the undo below
    // would try to delete list 0 for each slot the loop had not reached.
    for (std::int16_t& id : record.listIds)
        id = -1;

    // When this fails the loop is skipped, but the undo still runs, because the record is already
    // in the stories list.
    StoryStorage* made = NewStorage(ctx, record, 1);
    lc::ErrCode err = made ? lc::kNoErr : lc::Fail(kErrNoStorage);
    for (int slot = FirstSlot(plain); err == lc::kNoErr && slot < kStorySlotCount; ++slot) {
        // These two lists are made when the first object or marker is inserted (InsertMarkerRun),
        // so a new story has -1 for them in the record and 0 in the storage.
        if (slot == kSlotInlineObjects || slot == kSlotLinkMarkers)
            continue;
        std::int16_t id = -1;
        err = FSNewList(ctx->store, kStorySlotTypes[slot], &id);
        if (err != lc::kNoErr)
            break;
        // Noted before the list is opened, so that the undo deletes it even when the open fails.
        record.listIds[slot] = id;
        err = FSOpenList(ctx->store, id, 1, &made->lists[slot]);
        // SumRunLengths refuses a list without runs. One run of length 0 gives a total of 0, which
        // matches the empty character list at the next open.
        if (err == lc::kNoErr && slot >= kFirstRunSlot)
            err = FSInsertElements(made->lists[slot], 0, 1, 0, nullptr);   // one empty run
    }
    // Written last, so the stored record never names a list that was not made.
    if (err == lc::kNoErr)
        err = WriteRecord(stories, index, record);
    if (err != lc::kNoErr) {
        // The storage's handles are closed before the lists behind them are deleted.
        if (made) {
            CloseStreams(made);
            FreeStorage(made);
        }
        for (std::int16_t id : record.listIds) {
            if (id != -1)
                lc::IgnoreCode(FSDeleteList(ctx->store, id), "undoing a failed create");
        }
        // Found again by its id, so the element removed is this story's or none.
        const std::int32_t at = FSIndexOfId(stories, record.id);
        if (at >= 0)
            lc::IgnoreCode(FSChangeElements(stories, 1, at, 1, 0, 0), "undoing a failed create");
        lc::IgnoreCode(FSCloseList(stories), "undone");
        return err;
    }
    // The close closes even when its write fails, and the record written stays for the next
    // flush or save: the story is there, so the caller gets it.
    lc::IgnoreCode(FSCloseList(stories), "the record stays for the next flush");
    *storage = made;
    return lc::kNoErr;
}

// Frees the storage whatever fails on the way, so the caller must not use the pointer again even
// after an error. The answer is the first error met. The order matters: locks go first, then the
// record is brought up to date while the lists are open, then the streams are closed. Null is
// accepted and does nothing.
lc::ErrCode CloseStoryStorage(StoryStorage* storage)
{
    if (!storage)
        return lc::kNoErr;
    // Whatever a reader of the story left locked (the layout view's text access among them)
    // is given back before anything is written.
    ReleaseStoryLocks(storage);
    lc::ErrCode result = lc::kNoErr;
    // A read-only storage skips all this, so flags changed in its memory are dropped.
    if (storage->writable) {
        HSTORELIST stories = 0;
        StoryRecord record{};
        std::int32_t index = -1;
        result = OpenStories(&storage->context, 1, &stories);
        if (result == lc::kNoErr)
            result = ReadRecord(stories, storage->storyId, &record, &index);
        if (result == lc::kNoErr) {
            bool changed = false;
            for (int slot : {kSlotInlineObjects, kSlotLinkMarkers}) {
                const HSTORELIST list = storage->lists[slot];
                if (!list)
                    continue;
                // The list may have been made after the story was opened. With -1 in the record
                // and a list of id 41 in the storage, the record gets 41, or goes back to -1 below
                // when nothing is anchored in the list.
                const std::int16_t id = FSGetListId(list);
                if (record.listIds[slot] != id) {
                    record.listIds[slot] = id;
                    changed = true;
                }
                // An inline-object or link-marker list is kept only while some run anchors
                // something. Its id was read above because the handle is gone once the list is
                // closed.
                if (!AnyAnchored(list)) {
                    // FIXME: the story's text blocks forget an inline list deleted here
                    // (UpdateStoryTextBlocks, kBlocksForgetInlineList) once text editing
                    // is built: that may leave the page, which closes the selection's story,
                    // and so must not run while this storage is the one being closed.
                    lc::IgnoreCode(FSCloseList(list), "nothing anchored: deleted next");
                    // Keeps CloseStreams from closing the same handle a second time.
                    storage->lists[slot] = 0;
                    if (lc::ErrCode err = FSDeleteList(storage->context.store, id);
                        err != lc::kNoErr && result == lc::kNoErr)
                        result = err;
                    record.listIds[slot] = -1;
                    changed = true;
                }
            }
            const auto flags = static_cast<std::uint16_t>(storage->flags);
            const bool noLinkNotice = (flags & kStoryNoLinkNotice) != 0;
            // The bit speaks for this one close. It is taken out before the comparison, so it is
            // never written to the record.
            storage->flags = static_cast<std::int16_t>(flags & ~kStoryNoLinkNotice);
            // The storage's flags replace the record's as a whole and are not merged with them.
            // That is why SetStoryStateBits changes both copies.
            if (static_cast<std::uint16_t>(storage->flags) != record.flags) {
                record.flags = static_cast<std::uint16_t>(storage->flags);
                changed = true;
            }
            // A close that changed nothing writes nothing, so it does not mark the stories list as
            // changed.
            if (changed) {
                if (lc::ErrCode err = WriteRecord(stories, index, record);
                    err != lc::kNoErr && result == lc::kNoErr)
                    result = err;
            }
            // FIXME: a linked story whose text changed tells its link (NoteLinkedTextChanged)
            // once the links manager has an entry for it.
            static_cast<void>(noLinkNotice);
        }
        if (stories)
            lc::IgnoreCode(FSCloseList(stories), "the record was marked as it was written");
    }
    CloseStreams(storage);
    FreeStorage(storage);
    return result;
}

// Deletes the lists named by `listIds`, first freeing the objects that the inline-object runs
// hold, since their SEGMENTs are stored only in those runs. It goes on after an error, to delete
// as much as it can, and answers the last one. The caller's ids are not changed, and the
// hyperlinks of link markers are left to DeleteStory.
lc::ErrCode DeleteStoryLists(const PUBCONTEXT* ctx, const std::int16_t* listIds,
                             std::int16_t plain)
{
    if (!ctx || !listIds)
        return lc::Fail(lc::kErrRefused);
    lc::ErrCode result = lc::kNoErr;
    const std::int16_t inlineId = listIds[kSlotInlineObjects];
    if (inlineId != -1) {
        HSTORELIST list = 0;
        result = FSOpenList(ctx->store, inlineId, 1, &list);
        if (result == lc::kNoErr && FSGetListElementSize(list) >= kInlineObjectRunSize) {
            // FreeSegmentContents takes a context that is not const; the copy leaves the caller's
            // as it was.
            PUBCONTEXT local = *ctx;
            const std::uint32_t count = FSGetListElementCount(list);
            for (std::uint32_t i = 0; i < count; ++i) {
                const Byte* run = FSLockElement(list, static_cast<std::int32_t>(i), 0);
                if (!run || run[kMarkerPresentAt] != 1)
                    continue;
                SEGMENT seg;
                std::memcpy(&seg, run + kInlineSegmentAt, sizeof seg);
                // The SEGMENT is copied and the lock given back before the object is freed, so no
                // run of this list is locked while that code works in the store.
                lc::IgnoreCode(FSReleaseElement(list), "copied");
                // Reads the colours out of the SEGMENT, so it has to run before the contents are
                // freed.
                ReleaseInlineGraphicColors(&seg);
                if (lc::ErrCode err = FreeSegmentContents(&local, &seg, true, true);
                    err != lc::kNoErr)
                    result = err;
            }
            // For the lock on a run that was skipped: only runs with an object release theirs
            // inside the loop.
            lc::IgnoreCode(FSReleaseElement(list), "read");
        }
        if (list)
            lc::IgnoreCode(FSCloseList(list), "the list is deleted next");
    }
    for (int slot = FirstSlot(plain); slot < kStorySlotCount; ++slot) {
        if (listIds[slot] == -1)
            continue;
        if (lc::ErrCode err = FSDeleteList(ctx->store, listIds[slot]); err != lc::kNoErr)
            result = err;
    }
    return result;
}

// Ends in one of two ways. Normally the story's lists, links and record all go. A story kept for
// an editor window keeps its record and text and loses only its placement.
lc::ErrCode DeleteStory(const PUBCONTEXT* ctx, std::int32_t storyId)
{
    HSTORELIST stories = 0;
    if (lc::ErrCode err = OpenStories(ctx, 1, &stories); err != lc::kNoErr)
        return err;
    StoryRecord record{};
    std::int32_t index = -1;
    if (lc::ErrCode err = ReadRecord(stories, storyId, &record, &index); err != lc::kNoErr) {
        lc::IgnoreCode(FSCloseList(stories), "nothing changed");
        return err;
    }
    const bool plain = (record.flags & kStoryPlain) != 0;
    lc::ErrCode result = lc::kNoErr;
    // A plain story is deleted even with the kept-for-editor bit set; only a story that is not
    // plain is spared by it.
    if (!(record.flags & kStoryKeptForEditor) || plain) {
        if (record.listIds[kSlotLinkMarkers] != -1) {
            const HyperlinkServices* hyperlinks = nullptr;
            // Looked up before anything is deleted, so a missing service leaves the story whole.
            if (lc::ErrCode err = GetServices(&hyperlinks); err != lc::kNoErr) {
                lc::IgnoreCode(FSCloseList(stories), "nothing changed");
                return err;
            }
            // Comes before DeleteStoryLists, while the link-marker list still exists.
            hyperlinks->deleteStoryHyperlinks(ctx->store, storyId);
        }
        result = DeleteStoryLists(ctx, record.listIds, plain ? 1 : 0);
        // From here on errors no longer stop the work: the lists are already going, so the link
        // and the record must follow.
        if (record.linkKey != -1) {
            const LinkServices* links = nullptr;
            if (lc::ErrCode err = GetServices(&links); err != lc::kNoErr)
                result = err;
            else {
                PUBCONTEXT local = *ctx;
                if (lc::ErrCode linkErr = links->deleteLink(&local, record.linkKey);
                    linkErr != lc::kNoErr)
                    result = linkErr;
            }
        }
        // Uses the index read at the start, so nothing called in between may add or remove story
        // records.
        if (lc::ErrCode err = FSChangeElements(stories, 1, index, 1, 0, 0); err != lc::kNoErr)
            result = err;
        // The generated index and table of contents no longer have this story to pour into.
        if (ctx->store != 0 && ctx->store == CurrentPub().store) {
            const DEFAULTSREC& settings = CurrentPub().settings;
            if (settings.indexStoryId == storyId || settings.tocStoryId == storyId) {
                // Made only when one of the two ids names this story, so other deletions leave the
                // publication's state alone. Each id is then tested by itself, because both may
                // name it.
                CurrentPubChange change;
                if (change->settings.indexStoryId == storyId)
                    change->settings.indexStoryId = -1;
                if (change->settings.tocStoryId == storyId)
                    change->settings.tocStoryId = -1;
            }
        }
        // FIXME: the publication's current-story and last-story ids become -1 when they name
        // this story, once the state record carries them.
    } else {
        // Kept for a story editor window: the text stays, its placement goes; the windows
        // show the story as it is now (below).
        record.flags = static_cast<std::uint16_t>(record.flags & ~(kStoryKeptForEditor | kStoryPlaced));
        // The lists are emptied and not deleted, so the ids in the record still name existing
        // lists.
        for (int slot : {kSlotBlocks, kSlotLineRuns}) {
            if (record.listIds[slot] == -1)
                continue;
            HSTORELIST list = 0;
            lc::ErrCode err = FSOpenList(ctx->store, record.listIds[slot], 1, &list);
            const std::uint32_t count = list ? FSGetListElementCount(list) : 0;
            if (err == lc::kNoErr && count > 0)
                err = FSChangeElements(list, 1, 0, count, 0, 0);
            if (list)
                lc::IgnoreCode(FSCloseList(list), "emptied");
            if (err != lc::kNoErr && result == lc::kNoErr)
                result = err;
        }
        if (lc::ErrCode err = WriteRecord(stories, index, record);
            err != lc::kNoErr && result == lc::kNoErr)
            result = err;
        if (OpenStoryList* open = TheOpenStoryList())
            open->RedrawAllStoryWindows();
    }
    // The error of the close counts only when nothing failed earlier.
    if (lc::ErrCode err = FSCloseList(stories); err != lc::kNoErr && result == lc::kNoErr)
        result = err;
    return result;
}

// Sets all three state bits at once: a 0 clears its bit, so a caller passes the present value of
// those it wants to keep. With placed 1 and the others 0, the story ends up placed, not in text
// edit and not kept for an editor; flags outside the three, such as kStoryPlain, stay.
lc::ErrCode SetStoryStateBits(StoryStorage* storage, std::int16_t placed,
                              std::int16_t inTextEdit, std::int16_t keptForEditor)
{
    if (!storage)
        return lc::Fail(lc::kErrRefused);
    HSTORELIST stories = 0;
    if (lc::ErrCode err = OpenStories(&storage->context, 1, &stories); err != lc::kNoErr)
        return err;
    StoryRecord record{};
    std::int32_t index = -1;
    lc::ErrCode err = ReadRecord(stories, storage->storyId, &record, &index);
    if (err == lc::kNoErr) {
        const std::uint16_t bits = static_cast<std::uint16_t>(
            (placed ? kStoryPlaced : 0) | (inTextEdit ? kStoryInTextEdit : 0) |
            (keptForEditor ? kStoryKeptForEditor : 0));
        constexpr std::uint16_t kStateBits = kStoryPlaced | kStoryInTextEdit | kStoryKeptForEditor;
        const std::uint16_t before = record.flags;
        record.flags = static_cast<std::uint16_t>((record.flags & ~kStateBits) | bits);
        // The open storage gets the same bits, or its close would put the old ones back into the
        // record.
        storage->flags = static_cast<std::int16_t>(
            (static_cast<std::uint16_t>(storage->flags) & ~kStateBits) | bits);
        // Opening a story for typing or for a story window is not a change of the
        // publication: an unchanged publication stays unchanged when only those marks move.
        const bool sessionOnly = ((before ^ record.flags) & ~kStorySessionBits) == 0;
        const HSTORE store = storage->context.store;
        // Has to be asked before WriteRecord, which marks the stories list as changed.
        const bool wasUnchanged = FSHasChanges(store) == 0;
        // When the bits already have the wanted values, the record is not written.
        if (record.flags != before)
            err = WriteRecord(stories, index, record);
        // Committing is limited to a store that had no changes before, because otherwise it would
        // also take in edits made earlier that have nothing to do with these marks.
        if (err == lc::kNoErr && sessionOnly && wasUnchanged) {
            lc::IgnoreCode(FSCloseList(stories), "the record was marked as it was written");
            return FSCommit(store);
        }
    }
    lc::IgnoreCode(FSCloseList(stories), "the record was marked as it was written");
    return err;
}

// Gives back element locks but closes nothing, so the storage can still be used. Pointers into
// elements that were locked must not be used afterwards.
void ReleaseStoryLocks(StoryStorage* storage)
{
    if (!storage)
        return;
    constexpr int kOrder[] = {kSlotChars,      kSlotTypeSpecs,    kSlotParaSpecs,
                              kSlotTabSpecs,   kSlotRangeAttrs,   kSlotCharFeatures,
                              kSlotInlineObjects, kSlotLinkMarkers, kSlotBlocks,
                              kSlotLineRuns};
    for (int slot : kOrder) {
        const HSTORELIST list = storage->lists[slot];
        // Lists without a lock are passed over, so calling this again does no harm.
        if (list && (FSGetListFlags(list) & kListLocked))
            lc::IgnoreCode(FSReleaseElement(list), "fails only for a stale handle");
    }
}

// Answers for the characters, the type, paragraph and tab specs and the link markers. Changes in
// other lists, such as the block list or the inline objects, do not make it 1.
std::int16_t StoryListsModified(const StoryStorage* storage)
{
    if (!storage)
        return 0;
    for (int slot : {kSlotChars, kSlotTypeSpecs, kSlotParaSpecs, kSlotTabSpecs, kSlotLinkMarkers}) {
        if (storage->lists[slot] && FSListChanged(storage->lists[slot]))
            return 1;
    }
    return 0;
}

// ---- The store's entries ----------------------------------------------------------------

namespace {

// The context of a publication's store: the current publication's, or one read from the
// state record at the head of the store's root list.
lc::ErrCode ContextOfStore(HSTORE store, PUBCONTEXT* ctx)
{
    *ctx = PUBCONTEXT{};
    // The live state is preferred for the current publication, since it may be ahead of the record
    // in the store.
    if (store != 0 && store == CurrentPub().store) {
        GetPubContext(ctx);
        return lc::kNoErr;
    }
    HSTORELIST root = 0;
    if (lc::ErrCode err = FSOpenList(store, FSRootListId(store), 0, &root); err != lc::kNoErr)
        return err;
    lc::ErrCode err = lc::kNoErr;
    // The size is tested before a field is read at its offset in the element.
    if (FSGetListElementSize(root) < sizeof(DEFAULTSREC)) {
        err = lc::Fail(kErrStoreDamaged);
    } else if (const Byte* state = FSLockElement(root, 0, 0)) {
        // Only the store and the stories list id are filled in from a stored record; the rest of
        // the context stays zero, which is enough for OpenStories.
        ctx->store = store;
        ctx->storyListId = static_cast<std::int16_t>(
            lc::LoadLE16(state + offsetof(DEFAULTSREC, storyListId)));
    } else {
        err = lc::Fail(FSIterStatus(root));
    }
    lc::IgnoreCode(FSCloseList(root), "opened read-only");
    return err;
}

// The block list of a story, open (writable when asked); 0 when the story or its block
// list is not there.
lc::ErrCode OpenBlockList(HSTORE store, std::int32_t storyId, std::int16_t writable,
                          HSTORELIST* blocks, PUBCONTEXT* ctxOut = nullptr,
                          std::int32_t* recordIndex = nullptr)
{
    *blocks = 0;
    PUBCONTEXT ctx;
    if (lc::ErrCode err = ContextOfStore(store, &ctx); err != lc::kNoErr)
        return err;
    if (ctxOut)
        *ctxOut = ctx;
    HSTORELIST stories = 0;
    if (lc::ErrCode err = OpenStories(&ctx, 0, &stories); err != lc::kNoErr)
        return err;
    StoryRecord record{};
    lc::ErrCode err = ReadRecord(stories, storyId, &record, recordIndex);
    lc::IgnoreCode(FSCloseList(stories), "opened read-only");
    // An existing story that is plain or has no block list answers kNoErr with *blocks still 0,
    // while a missing story answers ReadRecord's error. Callers therefore have to test both the
    // code and the handle.
    if (err != lc::kNoErr || record.listIds[kSlotBlocks] == -1 || (record.flags & kStoryPlain))
        return err;
    err = FSOpenList(store, record.listIds[kSlotBlocks], writable, blocks);
    // The type and size test lets callers read and write BlockEntry fields by their offsets.
    if (err == lc::kNoErr && (FSGetListType(*blocks) != kBlockEntryType ||
                              FSGetListElementSize(*blocks) != sizeof(BlockEntry))) {
        lc::IgnoreCode(FSCloseList(*blocks), "not a block list");
        *blocks = 0;
        err = lc::Fail(kErrStoreDamaged);
    }
    return err;
}

// Lets a caller that knows only the store reach DeleteStory.
lc::ErrCode DeleteStoryOfStore(HSTORE store, std::int32_t storyId)
{
    PUBCONTEXT ctx;
    if (lc::ErrCode err = ContextOfStore(store, &ctx); err != lc::kNoErr)
        return err;
    return DeleteStory(&ctx, storyId);
}

// Failures also answer 0, so the count cannot tell a story without blocks from one that could not
// be read.
std::int32_t StoryBlockCount(HSTORE store, std::int32_t storyId)
{
    HSTORELIST blocks = 0;
    if (OpenBlockList(store, storyId, 0, &blocks) != lc::kNoErr || !blocks)
        return 0;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(blocks));
    lc::IgnoreCode(FSCloseList(blocks), "opened read-only");
    return count;
}

// False covers both a missing entry and a block list that could not be opened.
bool HasBlockEntry(HSTORE store, std::int32_t storyId, std::int32_t blockId)
{
    HSTORELIST blocks = 0;
    if (OpenBlockList(store, storyId, 0, &blocks) != lc::kNoErr || !blocks)
        return false;
    const bool has = FSIndexOfId(blocks, blockId) >= 0;
    lc::IgnoreCode(FSCloseList(blocks), "opened read-only");
    return has;
}

// A story without a block list, or a list without this entry, counts as success, so removing the
// same block twice is fine.
lc::ErrCode RemoveBlockEntry(HSTORE store, std::int32_t storyId, std::int32_t blockId)
{
    HSTORELIST blocks = 0;
    if (lc::ErrCode err = OpenBlockList(store, storyId, 1, &blocks); err != lc::kNoErr)
        return err;
    if (!blocks)
        return lc::kNoErr;
    const std::int32_t at = FSIndexOfId(blocks, blockId);
    lc::ErrCode err = at >= 0 ? FSChangeElements(blocks, 1, at, 1, 0, 0) : lc::kNoErr;
    // The list is closed in either case; the error of the close is answered only when the removal
    // worked.
    if (lc::ErrCode closed = FSCloseList(blocks); err == lc::kNoErr)
        err = closed;
    return err;
}

// Sets two marks: one on the block's entry and one on the story record. The story is marked even
// when it has no entry for the block.
lc::ErrCode MarkBlockForRecompose(HSTORE store, std::int32_t storyId, std::int32_t blockId)
{
    HSTORELIST blocks = 0;
    PUBCONTEXT ctx;
    std::int32_t recordIndex = -1;
    if (lc::ErrCode err = OpenBlockList(store, storyId, 1, &blocks, &ctx, &recordIndex);
        err != lc::kNoErr)
        return err;
    lc::ErrCode err = lc::kNoErr;
    if (blocks) {
        const std::int32_t at = FSIndexOfId(blocks, blockId);
        if (Byte* entry = at >= 0 ? FSLockElement(blocks, at, 0) : nullptr) {
            // Read, changed and stored as a little-endian word at its offset, so the other flags
            // of the entry stay as they are.
            const std::uint16_t flags = lc::LoadLE16(entry + offsetof(BlockEntry, flags));
            lc::StoreLE16(entry + offsetof(BlockEntry, flags),
                          static_cast<std::uint16_t>(flags | kBlockEntryRecompose));
            FSSetListChanged(blocks);
            err = FSMarkModified(FSGetListCurrentBlock(blocks));
            lc::IgnoreCode(FSReleaseElement(blocks), "written");
        }
        if (lc::ErrCode closed = FSCloseList(blocks); err == lc::kNoErr)
            err = closed;
    }
    if (err != lc::kNoErr)
        return err;
    // OpenBlockList read the record through a read-only list that is closed again, so the list is
    // opened anew for writing and the record and its index are read afresh.
    HSTORELIST stories = 0;
    if (err = OpenStories(&ctx, 1, &stories); err != lc::kNoErr)
        return err;
    StoryRecord record{};
    err = ReadRecord(stories, storyId, &record, &recordIndex);
    // A story already marked is not written again.
    if (err == lc::kNoErr && !(record.flags & kStoryNeedsCompose)) {
        record.flags = static_cast<std::uint16_t>(record.flags | kStoryNeedsCompose);
        err = WriteRecord(stories, recordIndex, record);
    }
    lc::IgnoreCode(FSCloseList(stories), "the record was marked as it was written");
    return err;
}

}  // namespace

// Takes the kStorySessionBits off every story record of the store, stopping at the first error. A
// store that had no changes before is committed afterwards, so that clearing these marks does not
// leave it looking edited.
lc::ErrCode ClearStorySessionBits(HSTORE store)
{
    PUBCONTEXT ctx{};
    if (lc::ErrCode err = ContextOfStore(store, &ctx); err != lc::kNoErr)
        return err;
    // Without a stories list there is nothing to clear, and that is no error.
    if (ctx.storyListId <= 0)
        return lc::kNoErr;
    HSTORELIST stories = 0;
    if (lc::ErrCode err = OpenStories(&ctx, 1, &stories); err != lc::kNoErr)
        return err;
    // Asked before the loop, whose writes would themselves count as changes.
    const bool wasUnchanged = FSHasChanges(store) == 0;
    lc::ErrCode err = lc::kNoErr;
    const std::int32_t count = static_cast<std::int32_t>(FSGetListElementCount(stories));
    for (std::int32_t i = 0; i < count && err == lc::kNoErr; ++i) {
        StoryRecord record{};
        const Byte* element = FSLockElement(stories, i, 0);
        if (!element) {
            err = lc::Fail(FSIterStatus(stories));
            break;
        }
        std::memcpy(&record, element, sizeof record);
        lc::IgnoreCode(FSReleaseElement(stories), "copied");
        // Records without session bits are not written.
        if ((record.flags & kStorySessionBits) == 0)
            continue;
        record.flags = static_cast<std::uint16_t>(record.flags & ~kStorySessionBits);
        err = WriteRecord(stories, i, record);
    }
    // The list is closed before the commit, and a failed close prevents it.
    if (lc::ErrCode closed = FSCloseList(stories); err == lc::kNoErr)
        err = closed;
    if (err == lc::kNoErr && wasUnchanged)
        err = FSCommit(store);
    return err;
}

// Sets only the entries implemented here; whatever else the table holds stays as the caller filled
// it.
void SetStoryStorageEntries(StoryServices* table)
{
    if (!table)
        return;
    table->clearStorySessionBits = &ClearStorySessionBits;
    table->deleteStory = &DeleteStoryOfStore;
    table->storyBlockCount = &StoryBlockCount;
    table->hasBlockEntry = &HasBlockEntry;
    table->removeBlockEntry = &RemoveBlockEntry;
    table->markBlockForRecompose = &MarkBlockForRecompose;
}

lc::ErrCode RegisterStoryServices()
{
    // Starts from the neutral table, so the entries not set on the next line keep its values when
    // the table is registered.
    StoryServices table = NeutralStories();
    SetStoryStorageEntries(&table);
    return RegisterServices(table);
}
