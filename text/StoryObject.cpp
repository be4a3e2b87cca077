/*
 * Names the stories of a publication through StoryRef, which finds a story's record by id in the
 * stories list, and edits a story's text through Story, which owns a reference, a text buffer and
 * an edit log. An edit passes the same stations in order: detached and error state, room in the
 * log, storage and range, the change itself, the log entry, then the announcement to the
 * listeners. The first error sticks in the Story and stops later edits until Rebuild clears it.
 * Detaching closes the storage so that others can work on the story, and reattaching opens it
 * again. Reference counts are kept per publication store for the whole program.
 */
#include "text/StoryObject.h"

#include "platform/base/ByteOrder.h"
#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/services/ComposeServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/ViewServices.h"
#include "foundation/DoubleByte.h"
#include "text/EditStory.h"
#include "text/Paragraphs.h"
#include "text/Story.h"
#include "text/ScratchStory.h"
#include "text/StoryEdit.h"
#include "text/StoryTextBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>

namespace {

using Byte = std::uint8_t;

// The story-reference counts, by publication store.
std::map<HSTORE, std::uint16_t>& RefCounts()
{
    // Built at the first call, so the counts are ready however early a StoryRef is made. A store
    // without an entry has count 0.
    static std::map<HSTORE, std::uint16_t> counts;
    return counts;
}

// The first reference to a store creates its entry at 0 and raises it to 1.
void RaiseRefCount(HSTORE store) { ++RefCounts()[store]; }

void LowerRefCount(HSTORE store)
{
    // Looked up with find, so an unknown store is ignored and no entry is made that would wrap
    // below zero.
    auto& counts = RefCounts();
    auto it = counts.find(store);
    if (it == counts.end())
        return;
    // An entry goes with its last reference, so the map holds only stores that still have one.
    if (--it->second == 0)
        counts.erase(it);
}

// The publication's stories list, read-only or writable; 0 when it cannot be opened.
HSTORELIST OpenStoriesList(const PUBCONTEXT& pub, std::int16_t writable)
{
    HSTORELIST list = 0;
    if (FSOpenList(pub.store, pub.storyListId, writable, &list) != lc::kNoErr)
        return 0;
    // Records are read and written below at fixed offsets of StoryRecord, so a list of another
    // type or element size is turned away here before a caller can touch its bytes.
    if (FSGetListType(list) != kStoryRecordType ||
        FSGetListElementSize(list) != sizeof(StoryRecord)) {
        lc::IgnoreCode(FSCloseList(list), "not a stories list");
        return 0;
    }
    return list;
}

// The publication's state record: the live one for the current publication, else the one
// stored in its root list. false when it cannot be read.
bool ReadPubState(const PUBCONTEXT& pub, DEFAULTSREC* state)
{
    // Store 0 never counts as the current publication, even when no publication is current and
    // both handles are 0.
    if (pub.store != 0 && pub.store == CurrentPub().store) {
        *state = CurrentPub().settings;
        return true;
    }
    HSTORELIST root = 0;
    if (FSOpenList(pub.store, FSRootListId(pub.store), 0, &root) != lc::kNoErr)
        return false;
    bool ok = false;
    // A longer element is accepted and only its first sizeof(DEFAULTSREC) bytes are used; a
    // shorter one would make the copy read past its end.
    if (FSGetListElementSize(root) >= sizeof(DEFAULTSREC)) {
        if (const Byte* element = FSLockElement(root, 0, 0)) {
            std::memcpy(state, element, sizeof *state);
            ok = true;
            lc::IgnoreCode(FSReleaseElement(root), "copied");
        }
    }
    lc::IgnoreCode(FSCloseList(root), "read only");
    return ok;
}

// The first run of `list` takes `spec` from its byte 2 on (its run length stays).
lc::ErrCode SetFirstRun(HSTORELIST list, const Byte* spec, std::size_t specSize)
{
    // An empty list has no run to take the spec, so this fails instead of adding one.
    if (!list || FSGetListElementCount(list) == 0)
        return lc::Fail(kErrStoryDefaults);
    Byte* run = FSLockElement(list, 0, 0);
    if (!run)
        return lc::Fail(FSIterStatus(list));
    // The smaller of the two sizes bounds both sides of the copy. With a 38-byte run and a spec at
    // least as long, 36 bytes are copied, bytes 2 to 37; bytes 0 and 1 keep the run length that
    // must go on adding up to the character count.
    const std::size_t size = std::min<std::size_t>(FSGetListElementSize(list), specSize);
    if (size > 2)
        std::memcpy(run + 2, spec + 2, size - 2);
    FSSetListChanged(list);
    // Marked while the element is still locked, so that the list's current block is the one just
    // written.
    const lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(list));
    lc::IgnoreCode(FSReleaseElement(list), "written");
    return err;
}

}  // namespace

// Asks with find, since operator[] would leave an entry with count 0 behind for each store asked
// about.
std::uint16_t StoryRefCount(HSTORE store)
{
    const auto it = RefCounts().find(store);
    return it == RefCounts().end() ? 0 : it->second;
}

// ---- StoryRef ------------------------------------------------------------------------------

StoryRef::StoryRef(const PUBCONTEXT& pub, std::int32_t storyId) : m_pub(pub), m_storyId(storyId)
{
    // Raised before anything can fail, because the destructor lowers the count of a half-built
    // reference too. An id of -1 asks for a new story; another id is taken as it is, without a
    // look at the list.
    RaiseRefCount(m_pub.store);
    if (storyId == -1 && !CreateNewStory())
        FailConstruction(kErrStoryRefBuild);
}

// Refers to the first story of the publication and creates one when the list is empty. The list is
// closed again before CreateNewStory runs.
StoryRef::StoryRef(const PUBCONTEXT& pub) : m_pub(pub)
{
    RaiseRefCount(m_pub.store);
    const HSTORELIST list = OpenStoriesList(m_pub, 0);
    if (!list) {
        FailConstruction(kErrStoryRefBuild);
        return;
    }
    const std::uint32_t count = FSGetListElementCount(list);
    m_storyId = count > 0 ? FSIdAtIndex(list, 0) : -1;
    lc::IgnoreCode(FSCloseList(list), "read only");
    if ((count == 0 || m_storyId == -1) && !CreateNewStory())
        FailConstruction(kErrStoryRefBuild);
}

StoryRef::StoryRef(const StoryRef* other) : m_pub(other->m_pub), m_storyId(other->m_storyId)
{
    // The copy counts as a reference of its own, as its destructor lowers the count separately.
    RaiseRefCount(m_pub.store);
}

StoryRef::~StoryRef() { LowerRefCount(m_pub.store); }

// Answers -1 for an index outside the list as well as for a list that cannot be opened, so callers
// test only for -1.
std::int32_t StoryRef::IdAtIndex(std::int32_t index) const
{
    const HSTORELIST list = OpenStoriesList(m_pub, 0);
    if (!list)
        return -1;
    const std::int32_t count = static_cast<std::int32_t>(FSGetListElementCount(list));
    const std::int32_t id = index >= 0 && index < count ? FSIdAtIndex(list, index) : -1;
    lc::IgnoreCode(FSCloseList(list), "read only");
    return id;
}

std::int32_t StoryRef::GetStoryListIndex(std::int32_t* count) const
{
    if (count)
        *count = 0;
    const HSTORELIST list = OpenStoriesList(m_pub, 0);
    if (!list)
        return -1;
    // The count is given even when the story itself is not in the list; SetStoryRefToEnd relies on
    // that.
    if (count)
        *count = static_cast<std::int32_t>(FSGetListElementCount(list));
    const std::int32_t index = FSIndexOfId(list, m_storyId);
    lc::IgnoreCode(FSCloseList(list), "read only");
    return index < 0 ? -1 : index;
}

lc::ErrCode StoryRef::SetStoryRefToEnd(std::int16_t first)
{
    std::int32_t count = 0;
    // Only the count is wanted here. A reference whose own story is gone can therefore still be
    // moved to the first or last one.
    static_cast<void>(GetStoryListIndex(&count));
    const std::int32_t id = count > 0 ? IdAtIndex(first ? 0 : count - 1) : -1;
    if (id == -1)
        return lc::Fail(kErrStoryRefToEnd);
    m_storyId = id;
    return lc::kNoErr;
}

lc::ErrCode StoryRef::StepStoryRef(std::int16_t next)
{
    std::int32_t count = 0;
    const std::int32_t index = GetStoryListIndex(&count);
    const std::int32_t to = index + (next ? 1 : -1);
    // The index is tested by itself because a story not in the list has index -1, and a step
    // forward from there would give 0 and look valid. With 3 stories, a step forward from index 2
    // gives 3 and is refused; the reference then stays where it was.
    if (index < 0 || to < 0 || to >= count)
        return lc::Fail(kErrStoryRefStep);
    const std::int32_t id = IdAtIndex(to);
    if (id == -1)
        return lc::Fail(kErrStoryRefStep);
    m_storyId = id;
    return lc::kNoErr;
}

// Answers 0 when the list or the record cannot be had, so for such a story IsStoryFree is true and
// the other flag questions are false.
std::uint16_t StoryRef::GetStoryFlags() const
{
    const HSTORELIST list = OpenStoriesList(m_pub, 0);
    if (!list)
        return 0;
    std::uint16_t flags = 0;
    const std::int32_t index = FSIndexOfId(list, m_storyId);
    if (const Byte* record = index >= 0 ? FSLockElement(list, index, 0) : nullptr) {
        flags = lc::LoadLE16(record + offsetof(StoryRecord, flags));
        lc::IgnoreCode(FSReleaseElement(list), "read");
    }
    lc::IgnoreCode(FSCloseList(list), "read only");
    return flags;
}

bool StoryRef::IsStoryFree() const
{
    return (GetStoryFlags() & (kStoryInTextEdit | kStoryKeptForEditor)) == 0;
}
bool StoryRef::IsStoryInBuffer() const { return (GetStoryFlags() & kStoryKeptForEditor) != 0; }
bool StoryRef::IsStoryLayoutLocked() const { return (GetStoryFlags() & kStoryInTextEdit) != 0; }
bool StoryRef::IsStoryUsed() const { return (GetStoryFlags() & kStoryPlaced) != 0; }
bool StoryRef::IsStoryBit2Set() const { return (GetStoryFlags() & kStoryNeedsCompose) != 0; }

// Each mark has a pair of arguments: the first says whether to touch the bit, the second gives its
// new value. A bit whose first argument is false keeps its value, as do the record's other flags.
lc::ErrCode StoryRef::SetStoryRecordFlags(bool setInTextEdit, bool inTextEdit, bool setKept,
                                          bool kept)
{
    // The marks are no change of the publication: an unchanged one stays so.
    const bool wasUnchanged = !FSIsReadOnly(m_pub.store) && !FSHasChanges(m_pub.store);
    const HSTORELIST list = OpenStoriesList(m_pub, 1);
    if (!list)
        return lc::Fail(kErrStoryRefBuild);
    const std::int32_t index = FSIndexOfId(list, m_storyId);
    Byte* record = index >= 0 ? FSLockElement(list, index, 0) : nullptr;
    if (!record) {
        // The list's status is fetched before the list is closed. If it reports no error, the id
        // was simply not found, and kErrStoreNoId says so.
        const lc::ErrCode status = FSIterStatus(list);
        lc::IgnoreCode(FSCloseList(list), "nothing written");
        return lc::Fail(status != lc::kNoErr ? status : kErrStoreNoId);
    }
    // The old flags are kept to tell a story newly kept for an editor from one that was already
    // kept; only the change from clear to set redraws.
    const std::uint16_t before = lc::LoadLE16(record + offsetof(StoryRecord, flags));
    std::uint16_t flags = before;
    if (setInTextEdit)
        flags = static_cast<std::uint16_t>(inTextEdit ? flags | kStoryInTextEdit
                                                      : flags & ~kStoryInTextEdit);
    if (setKept)
        flags = static_cast<std::uint16_t>(kept ? flags | kStoryKeptForEditor
                                                : flags & ~kStoryKeptForEditor);
    lc::StoreLE16(record + offsetof(StoryRecord, flags), flags);
    FSSetListChanged(list);
    lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(list));
    lc::IgnoreCode(FSReleaseElement(list), "written");
    lc::IgnoreCode(FSCloseList(list), "the record was marked as it was written");
    if (err != lc::kNoErr)
        return err;
    // A story now kept for a story editor window is drawn differently on the page.
    if ((before & kStoryKeptForEditor) == 0 && (flags & kStoryKeptForEditor) != 0) {
        PUBCONTEXT current{};
        GetPubContext(&current);
        // InvalStoryTextBlocks gets only a story id, which could also occur in another
        // publication, so it is called for the current one alone.
        if (current.store == m_pub.store)
            InvalStoryTextBlocks(m_storyId);
    }
    // Committed only when the marks are the sole change. A publication that had changes before
    // keeps them uncommitted, and the marks wait with them.
    if (wasUnchanged)
        err = FSCommit(m_pub.store);
    return err;
}

// The hyperlinks go first, while the story they belong to still exists. Without the hyperlink
// services nothing is deleted. The reference keeps the deleted story's id, so the caller must move
// it or drop it.
lc::ErrCode StoryRef::DeleteRefStory()
{
    const HyperlinkServices* links = nullptr;
    if (lc::ErrCode err = GetServices(&links); err != lc::kNoErr)
        return err;
    links->deleteStoryHyperlinks(m_pub.store, m_storyId);
    return DeleteStory(&m_pub, m_storyId);
}

// Creates a story whose first type, paragraph and tab runs take the publication's default specs.
// m_storyId changes only at the very end, so a failure leaves the reference as it was.
bool StoryRef::CreateNewStory()
{
    DEFAULTSREC state{};
    if (!ReadPubState(m_pub, &state)) {
        lc::Fail(kErrStoryDefaults);
        return false;
    }
    StoryStorage* storage = nullptr;
    if (CreateStory(&m_pub, &storage) != lc::kNoErr || !storage) {
        lc::Fail(kErrStoryDefaults);
        return false;
    }
    // Read now, because the storage is closed before the id is needed for the undo or for
    // m_storyId.
    const std::int32_t id = storage->storyId;
    lc::ErrCode err = SetFirstRun(storage->lists[kSlotTypeSpecs], state.typeSpec,
                                  sizeof state.typeSpec);
    if (err == lc::kNoErr)
        err = SetFirstRun(storage->lists[kSlotParaSpecs], state.paraSpec, sizeof state.paraSpec);
    if (err == lc::kNoErr)
        err = SetFirstRun(storage->lists[kSlotTabSpecs], state.tabSpec, sizeof state.tabSpec);
    // The storage is closed whether or not the runs were set; a close error counts only when no
    // earlier step failed.
    if (lc::ErrCode closed = CloseStoryStorage(storage); err == lc::kNoErr)
        err = closed;
    if (err != lc::kNoErr) {
        lc::IgnoreCode(DeleteStory(&m_pub, id), "undoing a failed create");
        lc::Fail(kErrStoryDefaults);
        return false;
    }
    m_storyId = id;
    return true;
}

// ---- Story ---------------------------------------------------------------------------------

Story::Story(StoryRef* ref, bool mayTakeFromLayout) : m_ref(ref)
{
    // The story owns the reference from here on, even when construction fails, since the
    // destructor deletes it.
    if (!lc::toolbox::IsObjectConstructed(ref) || !m_listeners.IsConstructed()) {
        FailConstruction(kErrStoryBuild);
        return;
    }
    m_buffer = new StoryTextBuffer(ref, mayTakeFromLayout);
    if (!lc::toolbox::IsObjectConstructed(m_buffer)) {
        // The buffer's own code is saved before the buffer is deleted, so that the caller can
        // learn why the story could not be opened.
        m_error = m_buffer ? m_buffer->ErrorState() : kErrStoryBuild;
        delete m_buffer;
        m_buffer = nullptr;
        FailConstruction(kErrStoryBuild);
        return;
    }
    m_log = new EditLog(this);
    if (!lc::toolbox::IsObjectConstructed(m_log)) {
        FailConstruction(kErrStoryBuild);
        return;
    }
    m_error = lc::kNoErr;
}

Story::~Story()
{
    // The buffer goes before the reference it was built on, the order Rebuild keeps too.
    delete m_buffer;
    delete m_log;
    delete m_ref;
}

std::uint32_t Story::Length() const { return m_buffer ? m_buffer->Length() : 0; }

lc::ErrCode Story::OpenStorage()
{
    if (!m_buffer)
        return lc::Fail(kErrStoryBuild);
    // Storage that is already open counts as success, so this may be called repeatedly.
    return m_buffer->IsStorageOpen() ? lc::kNoErr : m_buffer->OpenBufferStorage(nullptr);
}

void Story::CloseStorage()
{
    if (!m_buffer)
        return;
    m_buffer->CloseBufferStorage(false);
    // Closing can fail as well; the buffer's code is taken over unless the story already has an
    // error.
    SetError(m_buffer->ErrorState());
}

// The gate to the story's text. In an attached story a null answer always comes with an error
// state, so callers can return ErrorState(). A detached story may answer null with no error set,
// which is why callers ask IsDetached separately.
StoryStorage* Story::Storage()
{
    if (m_error != lc::kNoErr || m_detached || !m_buffer)
        return nullptr;
    StoryStorage* storage = m_buffer->Storage();
    if (!storage)
        SetError(m_buffer->ErrorState() != lc::kNoErr ? m_buffer->ErrorState() : kErrBufferOpen);
    return storage;
}

// Keeps the first error and ignores later ones, but answers the code passed in, so that a call can
// be wrapped in it and its result returned directly.
lc::ErrCode Story::SetError(lc::ErrCode err)
{
    if (err != lc::kNoErr && m_error == lc::kNoErr)
        m_error = err;
    return err;
}

// Takes ownership of `ref`, also on failure. It must not be the reference the story already holds,
// because that one is deleted here. The log and the listeners survive, so holders of the story
// need not register again.
lc::ErrCode Story::Rebuild(StoryRef* ref, bool mayTakeFromLayout)
{
    // The old buffer goes first: it holds the story's mark.
    delete m_buffer;
    m_buffer = nullptr;
    delete m_ref;
    m_ref = ref;
    m_detached = 0;
    m_error = lc::kNoErr;
    if (lc::toolbox::IsObjectConstructed(ref))
        m_buffer = new StoryTextBuffer(ref, mayTakeFromLayout);
    if (!lc::toolbox::IsObjectConstructed(m_buffer)) {
        // A buffer that failed to build is not kept; the story then has length 0 and the error
        // state kErrStoryReload.
        delete m_buffer;
        m_buffer = nullptr;
        m_error = kErrStoryReload;
    }
    return m_error;
}

void Story::Announce(std::uint32_t kind, std::uint32_t count, std::uint32_t position)
{
    m_listeners.Broadcast({kind, count, position});
}

const PUBCONTEXT& GetStoryPublication(const Story* story) { return story->Ref()->Publication(); }

namespace {

// Records the edit; a log that cannot grow becomes the story's error state.
lc::ErrCode Record(Story* story, std::int32_t kind, std::uint32_t position, std::int32_t length)
{
    return story->SetError(story->Log()->RecordEdit(kind, position, length));
}

}  // namespace

// Inserts `text`, or, with a null text, only takes note of characters that are already in the
// storage. The second form does the buffer, log and listener work alone and is quietly passed over
// while the story is detached.
lc::ErrCode InsertIntoStory(Story* story, std::uint32_t position, const char* text,
                            std::uint32_t length, std::uint32_t callerFlag, bool takeNextFormat,
                            const std::uint8_t* callerSpec)
{
    if (story->IsDetached())
        return text ? lc::Fail(kErrStoryDetached) : story->ErrorState();
    if (story->ErrorState() != lc::kNoErr)
        return story->ErrorState();
    if (length > kMaxInsertCount || length > 0x7FFFFFFFu)
        return lc::Fail(kErrStoreBadArgument);
    // An edit the log could not record would leave the held positions wrong: refused first.
    if (length > 0 && story->Log()->IsFull())
        return story->SetError(lc::Fail(kErrEditLogFull));
    if (length == 0)
        return lc::kNoErr;
    if (text) {
        if (!story->Storage())
            return story->ErrorState();
        // Tested after Storage() has opened the text; a position equal to the length is allowed
        // and appends.
        if (position > story->Length())
            return lc::Fail(kErrStoreBadArgument);
        // A failed insert leaves the text as it was: nothing to record.
        std::uint32_t inserted = length;
        if (lc::ErrCode err = story->TextBuffer()->InsertBufferText(
                position, text, &inserted, takeNextFormat, callerSpec);
            err != lc::kNoErr)
            return err;
    } else {
        story->Announce(kStoryChangedInStorage, 0, position);
        story->TextBuffer()->NoteInserted(position, length);
    }
    // Logged before the announcement, so a listener that consults the log already finds this edit
    // there.
    if (lc::ErrCode err = Record(story, kEditInsert, position, static_cast<std::int32_t>(length));
        err != lc::kNoErr)
        return err;
    // Length and flag travel in one word; the mask keeps other bits of callerFlag from altering
    // the length.
    story->Announce(kStoryInserted, length | (callerFlag & kStoryWiden), position);
    return lc::kNoErr;
}

// With fullDelete the characters are removed here; without it they are already gone and only the
// buffer, the log and the listeners are told, as for a null text in InsertIntoStory.
lc::ErrCode DeleteStoryRange(Story* story, std::uint32_t start, std::uint32_t count,
                             bool fullDelete, std::uint32_t callerFlag)
{
    if (story->IsDetached())
        return fullDelete ? lc::Fail(kErrStoryDetached) : story->ErrorState();
    if (story->ErrorState() != lc::kNoErr)
        return story->ErrorState();
    if (count == 0)
        return lc::kNoErr;
    // The log takes the length as a signed 32-bit number, so a larger count could not be recorded.
    if (count > 0x7FFFFFFFu)
        return lc::Fail(kErrStoreBadArgument);
    if (story->Log()->IsFull())
        return story->SetError(lc::Fail(kErrEditLogFull));
    std::uint32_t spread = 0;
    if (fullDelete) {
        if (!story->Storage())
            return story->ErrorState();
        const std::uint32_t length = story->Length();
        // Written as a subtraction because start + count could wrap round. With length 12, start
        // 10 and count 5, 5 is more than the 2 characters left and the range is refused.
        if (start > length || count > length - start)
            return lc::Fail(kErrStoreBadArgument);
        if (lc::ErrCode err = story->TextBuffer()->DeleteBufferText(start, start + count, &spread);
            err != lc::kNoErr)
            return story->SetError(err);   // the text may be part-deleted: the story stops
    } else {
        story->Announce(kStoryChangedInStorage, 0, start);
        story->TextBuffer()->NoteDeleted(start, start + count);
    }
    if (lc::ErrCode err = Record(story, kEditDelete, start, static_cast<std::int32_t>(count));
        err != lc::kNoErr)
        return err;
    // When the deletion also changed the format of `spread` characters, the deletion is always
    // announced with kStoryWiden, and the caller's own flag goes with the format announcement that
    // follows.
    const std::uint32_t widen = spread > 0 ? kStoryWiden : callerFlag & kStoryWiden;
    story->Announce(kStoryDeleted, count | widen, start);
    if (spread > 0)
        story->Announce(kStoryFormatted, spread | (callerFlag & kStoryWiden), start);
    return lc::kNoErr;
}

// Replaces `length` characters at `position` by the `count` bytes of `string`, one character at a
// time. With "abcde" over 3 single-byte characters at 10, `at` and `end` start at 10 and 13; after
// three rounds both are 13, and "de" goes in there as one insertion.
lc::ErrCode InsertStoryString(Story* story, std::uint32_t position, const char* string,
                              std::uint32_t count, std::uint32_t length, std::uint32_t callerFlag)
{
    if (!string)
        return lc::Fail(lc::kErrRefused);
    StoryStorage* storage = story->Storage();
    if (!storage)
        return story->IsDetached() ? lc::Fail(kErrStoryDetached) : story->ErrorState();
    const std::uint32_t storyLength = StoryCharCount(storage);
    if (position > storyLength)
        return lc::Fail(kErrStoreBadArgument);
    std::uint32_t at = position;
    // A range that reaches past the end of the story is cut to it, not refused.
    std::uint32_t end = position + std::min(length, storyLength - position);
    std::uint32_t used = 0;
    while (used < count && end > at) {
        // Fetched anew in each round, since the edits and announcements of the round before may
        // have closed or reopened the storage.
        storage = story->Storage();
        if (!storage)
            return story->ErrorState();
        // The replaced character, and the script its run is set in.
        const bool replacedDouble =
            GetDbcsByteKind(storage, static_cast<std::int32_t>(at)) == lc::kByteLead;
        // Reads what the lookup just above left in the cache, so no other lookup may come between
        // the two.
        const std::int16_t script = GetDbcsCacheCodePage();
        // Lead and trail byte go in together. A lead byte that is the last byte of the string has
        // no partner and goes in alone.
        const std::uint32_t typed =
            used + 1 < count &&
                    lc::IsLeadByteOfScript(script, static_cast<std::uint8_t>(string[used]))
                ? 2
                : 1;
        // The new character goes in before the old one is removed, so the run of the old character
        // still exists at that moment.
        if (lc::ErrCode err = InsertIntoStory(story, at, string + used, typed, callerFlag);
            err != lc::kNoErr)
            return err;
        at += typed;
        // The insertion pushed the rest of the range along, so its end moves as well; the deletion
        // below takes it back.
        end += typed;
        used += typed;
        // Never more than what is left of the range, so text behind it is not touched. The loop
        // condition makes this at least 1.
        const std::uint32_t replaced = std::min<std::uint32_t>(replacedDouble ? 2 : 1, end - at);
        const std::uint32_t widen = used < count ? kStoryWiden : callerFlag;
        if (lc::ErrCode err = DeleteStoryRange(story, at, replaced, true, widen);
            err != lc::kNoErr)
            return err;
        end -= replaced;
    }
    if (used < count)
        return InsertIntoStory(story, at, string + used, count - used, callerFlag);
    // The string was shorter than the range: 2 single-byte characters over 5 leave 3 to delete in
    // one go.
    if (end > at)
        return DeleteStoryRange(story, at, end - at, true, callerFlag);
    return lc::kNoErr;
}

// Copies the start of the story's text into `out`, up to the first character that ends a word, and
// always terminates it. At most size - 1 bytes are used, and only the first kMaxBlockChars
// characters of the story are looked at.
const char* GetStoryTitle(Story* story, char* out, std::uint32_t size)
{
    if (size == 0 || !out)
        return nullptr;
    out[0] = '\0';
    StoryStorage* storage = story->Storage();
    const std::uint32_t block = storage ? std::min<std::uint32_t>(StoryCharCount(storage),
                                                                   kMaxBlockChars)
                                        : 0;
    std::string text(block, '\0');
    if (!storage ||
        (block > 0 && FSReadBytes(storage->lists[kSlotChars], 0, block, text.data()) != lc::kNoErr)) {
        story->SetError(kErrStoryTitle);
        return nullptr;
    }
    const ComposeServices* compose = nullptr;
    // Without the composition services each class reads as 0. Then only control characters and 160
    // are skipped at the front, and the title ends at the buffer's or the block's end.
    const bool classes = GetServices(&compose) == lc::kNoErr;
    auto flags = [&](char c) {
        return classes ? compose->charClassFlags(static_cast<std::uint8_t>(c)) : std::uint16_t{0};
    };
    std::uint32_t i = 0;
    while (i < block) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        // A space (32) passes the first two tests, so it is skipped at the front only if the class
        // table gives it kClassCleanBreak.
        if (c >= 32 && c != 160 && (flags(text[i]) & kClassCleanBreak) == 0)
            break;
        ++i;
    }
    std::uint32_t n = 0;
    bool lastWasLead = false;
    for (; i < block && n + 1 < size; ++i) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        // A trail byte may have the same value as a character that ends a word, so the class is
        // not asked after a lead byte. The control-character test below makes the same exception.
        if (!lastWasLead && (flags(text[i]) & kClassEndsWord) != 0)
            break;
        if (c < 32 && !lastWasLead)
            continue;
        // The byte after a lead is a trail byte by definition and is never taken for a lead
        // itself.
        lastWasLead = !lastWasLead &&
                      GetDbcsByteKind(storage, static_cast<std::int32_t>(i)) == lc::kByteLead;
        out[n++] = text[i];
    }
    // The copy stopped between lead and trail byte. With size 4, two single bytes and a lead fill
    // 3 places; the lead is dropped and the title has 2 bytes.
    if (lastWasLead)
        --n;   // half a character
    out[n] = '\0';
    return out;
}

void NotifyRangeFormat(Story* story, std::uint32_t start, std::uint32_t count,
                       std::uint32_t callerFlag)
{
    story->Announce(kStoryFormatted, count | (callerFlag & kStoryWiden), start);
}

void NotifyStoryFormat(Story* story) { story->Announce(kStoryFormatted, 0, 0); }

void NotifyStoryRedraw(Story* story, std::uint32_t callerFlag)
{
    story->Announce(kStoryRedraw, callerFlag & kStoryWiden, kNoTextPos);
}

// The story owns `ref` whatever the outcome. The reload is logged before the listeners hear of it,
// so that positions held through the log can be settled first.
lc::ErrCode ReloadStoryText(Story* story, StoryRef* ref, bool mayTakeFromLayout)
{
    if (story->Rebuild(ref, mayTakeFromLayout) != lc::kNoErr)
        return lc::Fail(kErrStoryReload);
    if (lc::ErrCode err = Record(story, kEditReload, 0, 0); err != lc::kNoErr)
        return err;
    story->Announce(kStoryRebuilt, 0, kNoTextPos);
    return lc::kNoErr;
}

lc::ErrCode SetStoryAttachment(Story* story, std::uint32_t kind)
{
    if (kind == kStoryDetach || kind == kStoryReleaseForRefresh) {
        // A second detach is no error and is neither announced nor logged.
        if (story->IsDetached())
            return story->ErrorState();
        // Marked before the announcement, so listeners already get null from Storage(); the
        // storage itself is closed only after they and the log have been served.
        story->SetDetached(1);
        story->Announce(kind, 0, kNoTextPos);
        lc::ErrCode err = Record(story, static_cast<std::int32_t>(kind), 0, 0);
        story->CloseStorage();
        return err != lc::kNoErr ? err : story->ErrorState();
    }
    if (kind != kStoryReattach)
        return lc::Fail(lc::kErrRefused);
    // Cleared first, as Storage() refuses a detached story. If opening then fails, the story
    // counts as attached but carries the error.
    story->SetDetached(0);
    if (lc::ErrCode err = story->SetError(story->OpenStorage()); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = Record(story, kEditReattach, 0, 0); err != lc::kNoErr)
        return err;
    story->Announce(kStoryReattach, 0, kNoTextPos);
    // With the layout view in front the storage is given back; it is opened again on demand.
    const ViewServices* view = nullptr;
    if (GetServices(&view) == lc::kNoErr && view->isLayoutViewFront())
        story->CloseStorage();
    return story->ErrorState();
}

// Closes the storage and opens it again, so that the story's text is taken up afresh. A story that
// is detached or in error is left alone. If the release fails, the story stays detached.
lc::ErrCode RefreshStory(Story* story)
{
    if (story->ErrorState() != lc::kNoErr || story->IsDetached())
        return story->ErrorState();
    if (lc::ErrCode err = SetStoryAttachment(story, kStoryReleaseForRefresh); err != lc::kNoErr)
        return err;
    return SetStoryAttachment(story, kStoryReattach);
}

lc::ErrCode ReadStoryRange(Story* story, std::uint32_t start, std::uint32_t count,
                           ScratchStory* reader, bool atEnd)
{
    if (story->IsDetached())
        return lc::Fail(kErrStoryDetached);
    if (!reader)
        return lc::Fail(lc::kErrRefused);
    StoryStorage* storage = story->Storage();
    if (!storage)
        return story->ErrorState();
    const std::uint32_t length = story->Length();
    if (start > length || count > length - start)
        return lc::Fail(kErrStoreBadArgument);
    // The reader works on the storage directly and not through the buffer, so the buffer's cached
    // block is dropped first.
    story->TextBuffer()->DropBlockCache();
    return reader->CopyIn(storage, static_cast<std::int32_t>(start),
                          static_cast<std::int32_t>(start + count), atEnd);
}

lc::ErrCode WriteReaderToStory(Story* story, std::uint32_t position, ScratchStory* reader)
{
    if (story->IsDetached())
        return lc::Fail(kErrStoryDetached);
    if (!reader)
        return lc::Fail(lc::kErrRefused);
    if (story->ErrorState() != lc::kNoErr)
        return story->ErrorState();
    // An empty reader inserts nothing, but a reader that is empty because it failed still passes
    // its error on.
    if (reader->Length() == 0)
        return reader->Error();
    // Tested before the text changes, because an insertion that could not be logged would leave
    // held positions wrong.
    if (story->Log()->IsFull())
        return story->SetError(lc::Fail(kErrEditLogFull));
    StoryStorage* storage = story->Storage();
    if (!storage)
        return story->ErrorState();
    if (position > story->Length())
        return lc::Fail(kErrStoreBadArgument);
    StoryTextBuffer* buffer = story->TextBuffer();
    buffer->DropBlockCache();
    std::int32_t end = 0;
    std::int32_t removed = 0;
    // A failed copy leaves the story's text as it was.
    if (lc::ErrCode err = reader->CopyOut(storage, static_cast<std::int32_t>(position), &end,
                                          &removed, true, buffer->IsPlaced());
        err != lc::kNoErr)
        return err;
    // The length comes from where the copy ended: position 20 and end 27 make 7 characters for the
    // buffer, the log and the listeners.
    const std::uint32_t inserted = static_cast<std::uint32_t>(end) - position;
    story->Announce(kStoryChangedInStorage, 0, position);
    buffer->NoteInserted(position, inserted);
    if (lc::ErrCode err = Record(story, kEditInsert, position, static_cast<std::int32_t>(inserted));
        err != lc::kNoErr)
        return err;
    story->Announce(kStoryInserted, inserted, position);
    return lc::kNoErr;
}
