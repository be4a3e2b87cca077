/*
 * Holds one story open for an editor: it reads characters and formatting runs, edits the text and
 * searches it. Reads go through Storage(), which reopens the lists on demand after a close, and
 * characters come from a one-block cache that counts only while the character list still has that
 * block locked. An edit drops the block cache before it touches the lists and resets the run
 * caches after it. Errors recorded in m_error stop later reads and edits, whereas errors returned
 * through lc::Fail alone leave the buffer working. A separate end-format block keeps the
 * formatting for text typed after a final paragraph mark or into an empty story.
 */
#include "text/StoryTextBuffer.h"

#include "foundation/DoubleByte.h"
#include "foundation/ResourceStrings.h"
#include "platform/memory/Memory.h"
#include "platform/store/Store.h"
#include "store/OpenPubList.h"
#include "store/PubStoreFile.h"
#include "store/services/HyperlinkServices.h"
#include "text/AttrRuns.h"
#include "text/EditStory.h"
#include "text/Paragraphs.h"
#include "text/Restyle.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/StoryObject.h"
#include "text/TextSpecs.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

using Byte = std::uint8_t;

// Cap for the 16-bit m_blockLength; position arithmetic uses m_blockFullLength, which is not cut.
constexpr std::uint16_t kBlockLengthMax = 0xFFFF;
// Characters of context that TextBlockAround tries to have in front of the requested position.
constexpr std::uint32_t kAroundMargin = 200;
constexpr char kMarkerChar17 = 17;

// The caret-code table of the story editor: the two link letters of find.
constexpr std::uint16_t kCaretTableType = 301;
// The resource must be longer than the larger of the two byte positions below before either is
// read.
constexpr std::uint16_t kCaretTableId = 123;
constexpr std::size_t kLinkSourceLetterAt = 24;
constexpr std::size_t kLinkAnchorLetterAt = 26;

// CharAt hands out the address of this character when it has nothing to show, so its result can be
// dereferenced without a null test.
const char kNoChar = 0;

// The buffers whose storage is open, so that a publication can have them closed.
std::vector<StoryTextBuffer*>& OpenBuffers()
{
    // A function-local static is built on first use, so the list exists whenever the first buffer
    // registers.
    static std::vector<StoryTextBuffer*> buffers;
    return buffers;
}

// The three run lists lie in consecutive slots in kind order, so a kind is simply an offset from
// the first of them.
constexpr int SlotOfKind(std::int16_t kind) { return kFirstRunSlot + kind; }

// Anything that is neither type nor paragraph lands on the tab part, so a kind from outside has to
// pass IsSpecKind first.
constexpr std::size_t PartAt(std::int16_t kind)
{
    return kind == kSpecType ? kEndFormatTypeAt
                             : kind == kSpecPara ? kEndFormatParaAt : kEndFormatTabAt;
}

bool IsSpecKind(std::int16_t kind) { return kind >= kSpecType && kind <= kSpecTab; }

// After the text changed the run caches may name runs at their old starts: they start over.
void ResetRunCaches(StoryStorage* storage)
{
    // NoteInserted and NoteDeleted pass a null storage while the buffer is closed; there are no
    // caches to reset then.
    if (storage)
        for (RunCache& cache : storage->caches)
            cache = RunCache{};
}

// The two link letters (0 when the table cannot be read).
void LinkLetters(char* source, char* anchor)
{
    // Set only after a successful read. Until then both letters stay 0 and the next call tries
    // again.
    static bool loaded = false;
    static char letters[2] = {0, 0};
    if (!loaded) {
        std::uint32_t handle = 0;
        const void* data = nullptr;
        // A size above 26 means at least 27 bytes, so the reads at 24 and 26 both stay inside the
        // resource.
        if (lc::GetResDataSize(kCaretTableType, kCaretTableId) > kLinkAnchorLetterAt &&
            lc::LoadResData(kCaretTableType, kCaretTableId, &handle, &data) == lc::kNoErr) {
            // The letters are copied out because the data pointer is not to be used once the
            // resource is freed.
            letters[0] = static_cast<const char*>(data)[kLinkSourceLetterAt];
            letters[1] = static_cast<const char*>(data)[kLinkAnchorLetterAt];
            lc::IgnoreCode(lc::FreeResData(handle), "always succeeds");
            loaded = true;
        }
    }
    *source = letters[0];
    *anchor = letters[1];
}

}  // namespace

// ---- Building and the storage --------------------------------------------------------------

StoryTextBuffer::StoryTextBuffer(const StoryRef* ref, bool mayTakeFromLayout)
{
    // The caller's reference may itself have failed to construct, so it is tested before a copy is
    // made from it.
    if (!lc::toolbox::IsObjectConstructed(ref)) {
        m_error = kErrBufferBuild;
        FailConstruction(kErrBufferBuild);
        return;
    }
    // The buffer owns this copy and deletes it in the destructor, independent of how long the
    // caller's reference lives.
    m_ref = new StoryRef(ref);
    if (!lc::toolbox::IsObjectConstructed(m_ref)) {
        m_error = kErrBufferBuild;
        FailConstruction(kErrBufferBuild);
        return;
    }
    // Undoes whatever the build has done so far. Each step checks its own state, so this works
    // from any point after m_ref exists, and the build error is assigned last so that it replaces
    // a more specific one left by the storage opening.
    auto fail = [this] {
        CloseBufferStorage(true);
        Unregister();
        if (m_marked)
            lc::IgnoreCode(m_ref->SetStoryRecordFlags(false, false, true, false),
                           "undoing a failed build");
        m_marked = false;
        m_error = kErrBufferBuild;
        FailConstruction(kErrBufferBuild);
    };
    std::uint16_t flags = m_ref->GetStoryFlags();
    // Nothing has been marked, registered or opened yet, so a story already kept for an editor is
    // refused without calling fail().
    if ((flags & kStoryKeptForEditor) != 0) {
        m_error = kErrBufferBuild;
        FailConstruction(kErrBufferBuild);
        return;
    }
    // The layout is asked to give up its text selection only when the caller allows it. The flags
    // are read again afterwards, because both bits must be clear before this buffer may mark the
    // story.
    if ((flags & kStoryInTextEdit) != 0) {
        std::int32_t start = 0;
        std::int32_t length = 0;
        if (!mayTakeFromLayout ||
            LeaveLayoutTextSelection(m_ref->StoryId(), &start, &length) < 0) {
            fail();
            return;
        }
        flags = m_ref->GetStoryFlags();
        if ((flags & (kStoryInTextEdit | kStoryKeptForEditor)) != 0) {
            fail();
            return;
        }
    }
    if (m_ref->SetStoryRecordFlags(false, false, true, true) != lc::kNoErr) {
        fail();
        return;
    }
    // From here on the story record carries the mark, and m_marked is what makes fail() and the
    // destructor clear it.
    m_marked = true;
    m_error = lc::kNoErr;
    OpenBuffers().push_back(this);
    m_registered = true;
    // A publication that is not on the open-publication list (a scratch store) has nobody to
    // close the storage for it.
    if (PubStoreFile* pub = FindOpenPub(m_ref->Publication().store)) {
        // The listener carries a pointer back to this buffer, so the store can have the storage
        // closed. The callback passes false, which leaves a borrowed storage alone.
        m_storeListener.buffer = this;
        if (pub->AddStoreDependent(&m_storeListener, [](lc::toolbox::Dependent& listener,
                                                        const lc::toolbox::DependentMessage&) {
                static_cast<StoreListener&>(listener).buffer->CloseBufferStorage(false);
            }) != lc::kNoErr) {
            fail();
            return;
        }
    }
    // Opening at once turns an unreadable story into a failed construction instead of an error at
    // the first read.
    if (OpenBufferStorage(nullptr) != lc::kNoErr) {
        fail();
        return;
    }
}

StoryTextBuffer::~StoryTextBuffer()
{
    // The storage is closed and the mark cleared while m_ref still exists, since clearing the mark
    // goes through it.
    CloseBufferStorage(true);
    FreeEndFormat();
    Unregister();
    if (m_marked)
        lc::IgnoreCode(m_ref->SetStoryRecordFlags(false, false, true, false),
                       "the mark is cleared again when the story is next opened for an editor");
    delete m_ref;
}

// Takes the buffer off the open list. The flag makes a second call harmless, as after fail()
// followed by the destructor.
void StoryTextBuffer::Unregister()
{
    if (!m_registered)
        return;
    auto& buffers = OpenBuffers();
    buffers.erase(std::remove(buffers.begin(), buffers.end(), this), buffers.end());
    m_registered = false;
}

// Makes an error sticky. The first one stays in m_error, while the return value carries the error
// of this call, so the two can differ.
lc::ErrCode StoryTextBuffer::Fail(lc::ErrCode err)
{
    if (err != lc::kNoErr && m_error == lc::kNoErr)
        m_error = err;
    return lc::Fail(err);
}

std::uint32_t StoryTextBuffer::Length() const
{
    // While the storage is closed this answers with the count noted at the last close or change,
    // and does not reopen the story.
    return m_storage ? StoryCharCount(m_storage) : m_length;
}

// Entry point for code that needs the lists. It reopens a storage that was closed in the meantime
// and gives null once an error has stuck.
StoryStorage* StoryTextBuffer::Storage()
{
    if (m_error != lc::kNoErr)
        return nullptr;
    if (!m_storage && OpenBufferStorage(nullptr) != lc::kNoErr)
        return nullptr;
    return m_storage;
}

// A given storage is borrowed: it is used but not closed by this buffer. With null the buffer
// opens its own, first closing one it already has, so that call always refreshes the storage.
lc::ErrCode StoryTextBuffer::OpenBufferStorage(StoryStorage* given)
{
    if (m_error != lc::kNoErr)
        return m_error;
    if (m_storage && m_storage == given)
        return lc::kNoErr;
    // True also lets go of a borrowed storage, which a plain close would keep.
    if (m_storage)
        CloseBufferStorage(true);
    if (given) {
        m_storage = given;
        m_borrowed = 1;
    } else {
        StoryStorage* storage = nullptr;
        if (OpenStoryStorage(&m_ref->Publication(), m_ref->StoryId(), 1, &storage) !=
                lc::kNoErr ||
            !storage)
            return Fail(kErrBufferOpen);
        // m_storage must be set before the checks below, because they read characters through
        // Storage(), which would otherwise start another opening.
        m_storage = storage;
        m_borrowed = 0;
    }
    m_length = StoryCharCount(m_storage);
    // Decides whether later insertions and deletions must also adjust the composed runs.
    m_placed = (static_cast<std::uint16_t>(m_storage->flags) & kStoryPlaced) != 0 ? 1 : 0;
    DropBlockCache();
    // The block only makes sense in an empty story or after a final paragraph mark. The text may
    // have changed while the storage was closed, so that is checked again here.
    if (m_endFormat && m_length > 0 && !EndsWithParaMark())
        FreeEndFormat();
    // A style removed while the storage was closed is no longer named by the end format.
    if (Byte* block = m_endFormat ? GetEndFormat() : nullptr) {
        std::int32_t key = -1;
        // Copied bytewise, because the spec lies inside a plain byte block and is not accessed as
        // a ParaSpec object.
        std::memcpy(&key, block + kEndFormatParaAt + offsetof(lc::ParaSpec, styleKey), 4);
        if (key != lc::kStyleKeyNone) {
            const PUBCONTEXT& pub = m_ref->Publication();
            HSTORELIST styles = 0;
            // Stays false when the style list cannot be opened, so the key is then dropped as
            // well.
            bool known = false;
            if (FSOpenList(pub.store, pub.styleListId, 0, &styles) == lc::kNoErr) {
                known = FSIndexOfId(styles, key) >= 0;
                lc::IgnoreCode(FSCloseList(styles), "read only");
            }
            if (!known) {
                // The paragraph part is copied to the stack because the block is unlocked, and
                // then rewritten, by the SetEndFormat call that uses it.
                Byte para[sizeof(lc::ParaSpec)];
                std::memcpy(para, block + kEndFormatParaAt, sizeof para);
                const std::int32_t none = lc::kStyleKeyNone;
                std::memcpy(para + offsetof(lc::ParaSpec, styleKey), &none, 4);
                UnlockEndFormat();
                // A paragraph spec without a mask replaces that part whole; the null type and tab
                // specs keep those parts as they are.
                lc::IgnoreCode(SetEndFormat(nullptr, nullptr, para, nullptr, nullptr, nullptr),
                               "a failure frees the block: the text's own formats apply");
            }
        }
        // Does nothing when the branch above has already unlocked the block.
        UnlockEndFormat();
    }
    return lc::kNoErr;
}

// Closes or lets go of the storage and keeps the character count for Length(). With forgetBorrowed
// false a borrowed storage stays attached, and only the cache and the end-format lock are
// released.
void StoryTextBuffer::CloseBufferStorage(bool forgetBorrowed)
{
    // This has to come first, since releasing the cached block's lock needs the list handle in
    // m_storage.
    DropBlockCache();
    UnlockEndFormat();
    if (!m_storage)
        return;
    if (m_borrowed) {
        if (!forgetBorrowed)
            return;
        m_length = StoryCharCount(m_storage);
        m_storage = nullptr;
        m_borrowed = 0;
    } else {
        // The count is taken before the close, after which the storage can no longer be asked.
        m_length = StoryCharCount(m_storage);
        const lc::ErrCode err = CloseStoryStorage(m_storage);
        m_storage = nullptr;
        // A failed close sticks, so the buffer does not go on to reopen the story.
        if (err != lc::kNoErr && m_error == lc::kNoErr)
            m_error = err;
    }
}

void StoryTextBuffer::CloseCallback(void* buffer)
{
    static_cast<StoryTextBuffer*>(buffer)->CloseBufferStorage(false);
}

// Only the storage of the matching buffers is closed. The buffer objects stay alive with their
// last length, and a later Storage() call tries to open again.
void CloseStoryBuffersOf(HSTORE store)
{
    // Closing a buffer takes it off the list: walk a copy.
    const std::vector<StoryTextBuffer*> buffers = OpenBuffers();
    for (StoryTextBuffer* buffer : buffers)
        if (buffer->Ref()->Publication().store == store)
            StoryTextBuffer::CloseCallback(buffer);
}

std::int16_t StoryTextBuffer::IsBufferStoryBit2Set()
{
    StoryStorage* storage = Storage();
    // A storage that cannot be opened also gives 0, so 0 does not prove that the bit is clear.
    return storage && (static_cast<std::uint16_t>(storage->flags) & kStoryNeedsCompose) != 0;
}

// ---- The block cache -----------------------------------------------------------------------

void StoryTextBuffer::DropBlockCache()
{
    // The lock is released only if the list still holds it on the cached block. Another reader
    // using the same handle may have moved it, and releasing then would take away that reader's
    // lock.
    if (m_block && m_storage) {
        const StoreListFields* f = FSGetListFields(m_storage->lists[kSlotChars]);
        if (f && (f->flags & kListLocked) != 0 && f->blockStart == reinterpret_cast<const Byte*>(m_block))
            lc::IgnoreCode(FSReleaseElement(m_storage->lists[kSlotChars]), "a read lock");
    }
    m_block = nullptr;
    m_blockStart = 0;
    m_blockLength = 0;
    m_blockFullLength = 0;
}

// Gives a pointer to the character at offset inside a locked block and notes the block's extent.
// The pointer lasts until the cache is dropped or the character list is read elsewhere. An offset
// at or past the story end gives null.
const char* StoryTextBuffer::LoadBlockAt(std::uint32_t offset)
{
    StoryStorage* storage = Storage();
    if (!storage)
        return nullptr;
    const HSTORELIST chars = storage->lists[kSlotChars];
    if (m_block) {
        // Whoever else read the stream through the same handle moved its lock.
        const StoreListFields* f = FSGetListFields(chars);
        if (!f || (f->flags & kListLocked) == 0 ||
            f->blockStart != reinterpret_cast<const Byte*>(m_block))
            m_block = nullptr;
        else if (offset >= m_blockStart && offset - m_blockStart < m_blockFullLength)
            return m_block + (offset - m_blockStart);
    }
    // Forgets the old block and its lock before another one is read, so that a failure below
    // leaves an empty cache and not a stale one.
    DropBlockCache();
    if (offset >= StoryCharCount(storage))
        return nullptr;
    Byte* element = nullptr;
    Byte* end = nullptr;
    if (FSReadElement(chars, static_cast<std::int32_t>(offset), &element, &end) != lc::kNoErr ||
        !element)
        return nullptr;
    const Byte* start = FSGetListBlockStart(chars);
    if (!start || start > element || end <= element)
        return nullptr;
    m_block = reinterpret_cast<const char*>(start);
    // The distance from block start to element gives the story position of the block. For offset
    // 1000 and an element 40 bytes into the block, the block starts at 960; if it is 500 long it
    // serves offsets 960 to 1459.
    m_blockStart = offset - static_cast<std::uint32_t>(element - start);
    m_blockFullLength = static_cast<std::uint32_t>(end - start);
    m_blockLength = static_cast<std::uint16_t>(std::min<std::uint32_t>(m_blockFullLength,
                                                                       kBlockLengthMax));
    return reinterpret_cast<const char*>(element);
}

// The result is never null, but a zero character may mean an error, the story end or a zero in the
// text. Take the value before the next read, which can move the block.
const char* StoryTextBuffer::CharAt(std::uint32_t offset)
{
    if (m_error != lc::kNoErr)
        return &kNoChar;
    const char* c = LoadBlockAt(offset);
    return c ? c : &kNoChar;
}

const char* StoryTextBuffer::TextBlockAt(std::uint32_t offset, std::uint32_t* length)
{
    *length = 0;
    if (m_error != lc::kNoErr)
        return nullptr;
    const char* c = LoadBlockAt(offset);
    // Only the rest of the block counts: for a block at 960 of length 500, offset 1000 leaves 460
    // characters.
    if (c)
        *length = m_blockFullLength - (offset - m_blockStart);
    return c;
}

// Continues from the cached block, so a TextBlockAt or similar call must come first. Null at the
// story end is normal, while failing to load a block before the end is a sticky error.
const char* StoryTextBuffer::NextTextBlock(std::uint32_t* length)
{
    *length = 0;
    if (m_error != lc::kNoErr || !m_block)
        return nullptr;
    // Worked out before the load, because LoadBlockAt clears the cached position when it moves on.
    const std::uint32_t next = m_blockStart + m_blockFullLength;
    if (next >= Length())
        return nullptr;
    const char* c = LoadBlockAt(next);
    if (!c) {
        Fail(kErrBufferNextBlock);
        return nullptr;
    }
    *length = m_blockFullLength;
    return c;
}

// Finds a block that holds *offset with some text in front of it, then rewrites *offset to the
// block's start. The caller must keep the original position if it still needs it.
const char* StoryTextBuffer::TextBlockAround(std::uint32_t* offset, std::uint32_t* length)
{
    *length = 0;
    if (m_error != lc::kNoErr)
        return nullptr;
    const std::uint32_t at = *offset;
    // Loading the block's own start checks that its lock is still in place and reads it again if
    // not.
    const bool cached = m_block && LoadBlockAt(m_blockStart) != nullptr;
    if (cached && at >= m_blockStart && at - m_blockStart < m_blockFullLength &&
        ((m_blockStart == 0 && at <= kAroundMargin) || at - m_blockStart >= kAroundMargin)) {
        *offset = m_blockStart;
        *length = m_blockFullLength;
        return m_block;
    }
    // With the position at 1000 and a block starting at 900, only 100 characters precede it, so
    // the block holding 800 is tried. That one serves if it reaches beyond 1000; otherwise the
    // block holding 1000 is used with the shorter context.
    const std::uint32_t back = at > kAroundMargin ? at - kAroundMargin : 0;
    if (LoadBlockAt(back) && at - m_blockStart < m_blockFullLength) {
        *offset = m_blockStart;
        *length = m_blockFullLength;
        return m_block;
    }
    if (!LoadBlockAt(at))
        return nullptr;
    *offset = m_blockStart;
    *length = m_blockFullLength;
    return m_block;
}

// An empty story gives false, so callers that accept one test the length separately.
bool StoryTextBuffer::EndsWithParaMark()
{
    const std::uint32_t length = Length();
    return length > 0 && *CharAt(length - 1) == static_cast<char>(kParagraphMark);
}

// ---- Formatting records --------------------------------------------------------------------

HSTORELIST StoryTextBuffer::SpecList(std::int16_t kind, RunCache** cache)
{
    StoryStorage* storage = Storage();
    if (!storage)
        return 0;
    *cache = CacheOfSlot(storage, SlotOfKind(kind));
    return storage->lists[SlotOfKind(kind)];
}

// Gives the formatting record in force at offset, or at the character in front of it when before
// is set. The pointer leads into the end-format block or a run list, so callers here copy it
// before they read again.
const std::uint8_t* StoryTextBuffer::SpecAt(std::int16_t kind, std::uint32_t offset, bool before,
                                            lc::ErrCode* err)
{
    *err = m_error;
    if (m_error != lc::kNoErr)
        return nullptr;
    if (!IsSpecKind(kind)) {
        *err = lc::Fail(kErrBufferSpecKind);
        return nullptr;
    }
    // At the story end the block takes precedence over the last run, except when the character
    // before a nonzero offset is asked for.
    if (offset == Length() && m_endFormat && (offset == 0 || !before)) {
        if (offset != 0 && *CharAt(offset - 1) != static_cast<char>(kParagraphMark)) {
            // The final paragraph mark has gone, so the block no longer applies; it is freed and
            // the lookup goes on to the runs.
            FreeEndFormat();
        } else if (Byte* block = GetEndFormat()) {
            return block + PartAt(kind);
        }
    }
    RunCache* cache = nullptr;
    const HSTORELIST list = SpecList(kind, &cache);
    if (!list) {
        *err = m_error != lc::kNoErr ? m_error : lc::Fail(kErrBufferOpen);
        return nullptr;
    }
    std::int32_t index = 0;
    std::int32_t inRun = 0;
    Byte* run = nullptr;
    const auto at = static_cast<std::int32_t>(offset);
    *err = before ? FindRunBefore(list, cache, at, &index, &inRun, &run)
                  : FindRunAt(list, cache, at, &index, &inRun, &run);
    if (*err != lc::kNoErr)
        return nullptr;
    return run;
}

// Describes the stored run at a position and ignores the end-format block. A nonzero bias takes
// the run at the position, zero the run in front of it; position 0 has none in front, so it always
// takes the run at 0.
lc::ErrCode StoryTextBuffer::RunIndexAt(std::int16_t kind, std::uint32_t position,
                                        std::int32_t bias, std::int32_t* runIndex,
                                        std::uint32_t* offsetInRun, std::uint32_t* runLength,
                                        std::uint8_t* record, std::size_t recordSize)
{
    if (m_error != lc::kNoErr)
        return m_error;
    if (!IsSpecKind(kind))
        return lc::Fail(kErrBufferSpecKind);
    RunCache* cache = nullptr;
    const HSTORELIST list = SpecList(kind, &cache);
    if (!list)
        return m_error;
    std::int32_t index = 0;
    std::int32_t inRun = 0;
    Byte* run = nullptr;
    const auto at = static_cast<std::int32_t>(position);
    if (lc::ErrCode err = bias != 0 || position == 0
                              ? FindRunAt(list, cache, at, &index, &inRun, &run)
                              : FindRunBefore(list, cache, at, &index, &inRun, &run);
        err != lc::kNoErr)
        return err;
    std::uint16_t length = 0;
    // A run record begins with its 16-bit length.
    if (run)
        std::memcpy(&length, run, 2);
    // Bounded by both sizes, so a caller may ask for just the start of a record and a larger
    // buffer is filled only in part.
    if (run && record)
        std::memcpy(record, run, std::min<std::size_t>(recordSize, FSGetListElementSize(list)));
    // Everything wanted has been copied out, so no pointer into the list outlives this lock.
    lc::IgnoreCode(FSReleaseElement(list), "read");
    if (runIndex)
        *runIndex = index;
    if (offsetInRun)
        *offsetInRun = static_cast<std::uint32_t>(inRun);
    if (runLength)
        *runLength = length;
    return lc::kNoErr;
}

// Looks a run up by index and not by position. Unlike RunIndexAt it returns the record itself,
// without releasing the element it locked.
const std::uint8_t* StoryTextBuffer::FormatRunAt(std::int16_t kind, std::int32_t runIndex,
                                                 lc::ErrCode* err, std::size_t* recordSize)
{
    *err = m_error;
    if (m_error != lc::kNoErr)
        return nullptr;
    if (!IsSpecKind(kind)) {
        *err = lc::Fail(kErrBufferSpecKind);
        return nullptr;
    }
    RunCache* cache = nullptr;
    const HSTORELIST list = SpecList(kind, &cache);
    if (!list) {
        *err = m_error;
        return nullptr;
    }
    const Byte* run = FSLockElement(list, runIndex, 0);
    // The list's own status is preferred; the general error covers a missing element for which the
    // list reports none.
    if (!run)
        *err = lc::Fail(FSIterStatus(list) != lc::kNoErr ? FSIterStatus(list)
                                                          : kErrStoreNoElement);
    if (recordSize)
        *recordSize = FSGetListElementSize(list);
    return run;
}

lc::ErrCode StoryTextBuffer::FindSpecSpan(std::int16_t kind, std::uint32_t from,
                                          std::uint32_t to, RunSpan* span)
{
    if (m_error != lc::kNoErr)
        return m_error;
    if (!IsSpecKind(kind))
        return lc::Fail(kErrBufferSpecKind);
    if (to < from)
        return lc::Fail(kErrStoreBadArgument);
    RunCache* cache = nullptr;
    const HSTORELIST list = SpecList(kind, &cache);
    if (!list)
        return m_error;
    // The range is half open and is passed on as start and count: 10 to 25 becomes 10 and 15, and
    // equal ends give a count of 0.
    return FindRunSpan(list, cache, static_cast<std::int32_t>(from),
                       static_cast<std::int32_t>(to - from), span);
}

// ---- The end-format block ------------------------------------------------------------------

std::uint8_t* StoryTextBuffer::GetEndFormat()
{
    if (!m_endFormat)
        return nullptr;
    // The block is locked at most once and the pointer kept, so repeated calls share one lock and
    // a single UnlockEndFormat undoes it.
    if (!m_endFormatLocked) {
        void* p = nullptr;
        if (VMLockHandle(m_endFormat, &p) != lc::kNoErr)
            return nullptr;
        m_endFormatLocked = static_cast<Byte*>(p);
    }
    return m_endFormatLocked;
}

void StoryTextBuffer::UnlockEndFormat()
{
    if (!m_endFormatLocked)
        return;
    lc::IgnoreCode(VMUnlockHandle(m_endFormat), "locked once");
    m_endFormatLocked = nullptr;
}

void StoryTextBuffer::FreeEndFormat()
{
    if (!m_endFormat)
        return;
    // The handle is unlocked before it is disposed of, which also clears the kept pointer into it.
    UnlockEndFormat();
    lc::IgnoreCode(VMDisposeHandle(m_endFormat), "unlocked");
    m_endFormat = 0;
}

// Sets the formatting for text typed at the story end. For each kind, no spec keeps what is in
// force, a spec without a mask replaces it, and a spec with a mask is merged over it.
lc::ErrCode StoryTextBuffer::SetEndFormat(const std::uint8_t* typeSpec,
                                          const std::uint8_t* typeMask,
                                          const std::uint8_t* paraSpec,
                                          const std::uint8_t* paraMask,
                                          const std::uint8_t* tabSpec,
                                          const std::uint8_t* tabMask)
{
    if (m_error != lc::kNoErr)
        return m_error;
    // Both arrays are indexed by kind, in the order type, paragraph, tab.
    const std::uint8_t* specs[3] = {typeSpec, paraSpec, tabSpec};
    const std::uint8_t* masks[3] = {typeMask, paraMask, tabMask};
    // What is in force at the story end now: the block's parts, or the last runs.
    Byte triple[kEndFormatSize] = {};
    // The present formats are gathered before a new block is allocated. Once m_endFormat is set,
    // GetEndFormat would return the new, still unfilled block in place of the runs.
    for (std::int16_t kind = kSpecType; kind <= kSpecTab; ++kind) {
        const std::size_t size = kStorySlotSizes[SlotOfKind(kind)];
        // This part is replaced whole below, so no base is needed for it.
        if (specs[kind] && !masks[kind])
            continue;
        const Byte* from = nullptr;
        if (Byte* block = GetEndFormat()) {
            from = block + PartAt(kind);
        } else {
            RunCache* cache = nullptr;
            const HSTORELIST list = SpecList(kind, &cache);
            std::int32_t index = 0;
            std::int32_t inRun = 0;
            Byte* run = nullptr;
            if (list && FindRunAt(list, cache, static_cast<std::int32_t>(Length()), &index,
                                  &inRun, &run) == lc::kNoErr)
                from = run;
        }
        if (!from) {
            // Without a full set of formats the old block is given up too, and the text's own runs
            // apply again.
            FreeEndFormat();
            return lc::Fail(kErrBufferEndFormat);
        }
        std::memcpy(triple + PartAt(kind), from, size);
    }
    if (!m_endFormat && VMNewHandle(kEndFormatSize, &m_endFormat) != lc::kNoErr) {
        m_endFormat = 0;
        return lc::Fail(kErrBufferEndFormat);
    }
    Byte* block = GetEndFormat();
    if (!block) {
        FreeEndFormat();
        return lc::Fail(kErrBufferEndFormat);
    }
    for (std::int16_t kind = kSpecType; kind <= kSpecTab; ++kind) {
        const std::size_t size = kStorySlotSizes[SlotOfKind(kind)];
        Byte* part = block + PartAt(kind);
        if (specs[kind] && !masks[kind]) {
            // An overlapping copy is allowed because SpecAt can return a pointer into this same
            // block, which a caller may pass back in.
            std::memmove(part, specs[kind], size);
            continue;
        }
        std::memcpy(part, triple + PartAt(kind), size);
        if (specs[kind])
            MergeMaskedWords(part, size, specs[kind], masks[kind], nullptr);
    }
    Byte* type = block + kEndFormatTypeAt;
    // The frozen bit may come along with the run the formats were copied from; it is cleared so
    // that text typed later does not inherit it.
    type[kTypeRunFlagsAt] = static_cast<Byte>(type[kTypeRunFlagsAt] & ~kTypeRunFrozen);
    type[16] = 0;
    type[17] = 0;
    UnlockEndFormat();
    return lc::kNoErr;
}

// ---- Changing the text ---------------------------------------------------------------------

lc::ErrCode StoryTextBuffer::InsertBufferText(std::uint32_t offset, const char* text,
                                              std::uint32_t* length, bool takeNext,
                                              const std::uint8_t* callerSpec)
{
    if (m_error != lc::kNoErr)
        return m_error;
    StoryStorage* storage = Storage();
    if (!storage)
        return m_error;
    const std::uint32_t storyLength = StoryCharCount(storage);
    if (offset > storyLength)
        return lc::Fail(kErrStoreBadArgument);
    std::uint32_t count = *length;
    // A zero length with text given means a zero-terminated string. From here on *length reports
    // what was inserted, and stays 0 unless the whole insertion succeeds.
    if (count == 0 && text)
        count = static_cast<std::uint32_t>(std::strlen(text));
    *length = 0;

    // Where the new characters take their formatting from.
    const Byte* type = nullptr;
    const Byte* para = nullptr;
    const Byte* tab = nullptr;
    // The sources are copied because unlocking the block or reading another run can invalidate a
    // pointer into them.
    Byte copies[kEndFormatSize] = {};
    bool fromBlock = false;
    if (offset == storyLength && m_endFormat) {
        if (storyLength == 0 || EndsWithParaMark()) {
            if (Byte* block = GetEndFormat()) {
                // Only a copy is taken here. The block is freed after the insertion has succeeded,
                // so a failed one leaves the formatting for another try.
                std::memcpy(copies, block, kEndFormatSize);
                UnlockEndFormat();
                fromBlock = true;
            }
        } else {
            FreeEndFormat();
        }
    }
    if (fromBlock || callerSpec) {
        // The caller's formats override those copied from the block, but a block used at this
        // position is still given up afterwards.
        if (callerSpec)
            std::memcpy(copies, callerSpec, kEndFormatSize);
        type = copies + kEndFormatTypeAt;
        para = copies + kEndFormatParaAt;
        tab = copies + kEndFormatTabAt;
    } else if (storyLength > 0) {
        const bool next = takeNext && offset < storyLength;
        // At offset 5 this is character 5 with takeNext and character 4 without it; at offset 0 it
        // is always character 0.
        const std::uint32_t from = next ? offset : (offset > 0 ? offset - 1 : 0);
        const bool marker = *CharAt(from) == kMarkerChar17;
        // Taking from the next character needs all three records. Behind a marker only the type
        // record is copied, to clear its frozen bit, and paragraph and tab stay null. In other
        // cases all three stay null and the choice is left to InsertStoryText.
        if (next || marker) {
            for (std::int16_t kind = kSpecType; kind <= kSpecTab; ++kind) {
                if (!next && kind != kSpecType)
                    continue;
                lc::ErrCode err = lc::kNoErr;
                const Byte* run = SpecAt(kind, from, false, &err);
                if (!run)
                    return lc::Fail(kErrBufferInsert);
                std::memcpy(copies + PartAt(kind), run, kStorySlotSizes[SlotOfKind(kind)]);
            }
            type = copies + kEndFormatTypeAt;
            if (marker)
                copies[kEndFormatTypeAt + kTypeRunFlagsAt] &= static_cast<Byte>(~kTypeRunFrozen);
            if (next) {
                para = copies + kEndFormatParaAt;
                tab = copies + kEndFormatTabAt;
            }
        }
    }

    // Inserting nothing at the story end still uses up the end-format block.
    if (count == 0) {
        if (fromBlock)
            FreeEndFormat();
        return lc::kNoErr;
    }
    // The limit is tested before the call below narrows the count to 16 bits.
    if (!text || count > kMaxInsertCount)
        return lc::Fail(kErrBufferInsert);
    // The cached block's lock and pointer must be gone before the lists change.
    DropBlockCache();
    ResetDbcsCache();
    const auto at = static_cast<std::int32_t>(offset);
    if (InsertStoryText(storage, at, static_cast<std::uint16_t>(count), text, type, para, tab,
                        nullptr, nullptr, nullptr, nullptr) != lc::kNoErr)
        return lc::Fail(kErrBufferInsert);
    // A placed story has composed runs that count characters as well, and these must grow by the
    // same amount as the text.
    if (m_placed && GrowRunsForInsert(storage, at, count) != lc::kNoErr) {
        // The composed counts may be part-grown; the text and its runs go again.
        if (DeleteStoryText(storage, at, count) != lc::kNoErr)
            Fail(kErrBufferInsert);
        return lc::Fail(kErrBufferInsert);
    }
    ResetRunCaches(storage);
    if (fromBlock)
        FreeEndFormat();
    m_length = StoryCharCount(storage);
    *length = count;
    return lc::kNoErr;
}

namespace {

// Gives the paragraph holding `first` (after a deletion joined two paragraphs there) the
// paragraph and tab formats found at `first`: *spread the characters from `first` on whose
// formats changed (0 when none did).
lc::ErrCode SpreadParaFormat(StoryStorage* storage, std::uint32_t first, std::uint32_t* spread)
{
    *spread = 0;
    // The end starts out equal to the position and is moved on by ExtendParaFormatRange; if it has
    // not moved, no formats changed and *spread stays 0.
    const auto at = static_cast<std::int32_t>(first);
    std::int32_t end = at;
    std::int16_t grew = 1;
    if (lc::ErrCode err = ExtendParaFormatRange(storage, &end, &grew, nullptr, nullptr, at, false);
        err != lc::kNoErr)
        return err;
    if (end <= at)
        return lc::kNoErr;
    // Spreading the formats can leave equal neighbours in the paragraph and tab lists, so runs
    // around the changed range are merged there. Character formatting is not touched.
    for (const int slot : {kSlotParaSpecs, kSlotTabSpecs})
        if (lc::ErrCode err = MergeListRunsAround(storage->lists[slot], CacheOfSlot(storage, slot),
                                                  at, end - at);
            err != lc::kNoErr)
            return err;
    *spread = static_cast<std::uint32_t>(end) - first;
    return lc::kNoErr;
}

}  // namespace

// Removes the characters from first up to but not including last, so 10 and 13 remove three.
// Failures before the deletion leave the buffer usable, while failures after it are sticky because
// the text has already changed.
lc::ErrCode StoryTextBuffer::DeleteBufferText(std::uint32_t first, std::uint32_t last,
                                              std::uint32_t* spread)
{
    if (spread)
        *spread = 0;
    if (m_error != lc::kNoErr)
        return m_error;
    StoryStorage* storage = Storage();
    if (!storage)
        return m_error;
    const std::uint32_t storyLength = StoryCharCount(storage);
    if (first > last || last > storyLength)
        return lc::Fail(kErrStoreBadArgument);
    if (first == last)
        return lc::kNoErr;
    const char mark = static_cast<char>(kParagraphMark);
    // Both neighbouring characters are read now, since the deletion moves or removes them.
    const bool markBefore = first > 0 && *CharAt(first - 1) == mark;
    const char lastDeleted = *CharAt(last - 1);
    if (last == storyLength) {
        // The block survives only if the story ended in a paragraph mark and will still do so, the
        // character in front of the range being a mark too.
        if (m_endFormat && !(markBefore && lastDeleted == mark))
            FreeEndFormat();
        if (!m_endFormat && markBefore) {
            // The removed last paragraph leaves its formatting to the text typed next.
            Byte copies[kEndFormatSize] = {};
            // With no block present and first inside the text, SpecAt reads the runs of the
            // paragraph about to go. Each record is copied at once, before the next lookup.
            for (std::int16_t kind = kSpecType; kind <= kSpecTab; ++kind) {
                lc::ErrCode err = lc::kNoErr;
                const Byte* run = SpecAt(kind, first, false, &err);
                if (!run)
                    return lc::Fail(kErrBufferDelete);
                std::memcpy(copies + PartAt(kind), run, kStorySlotSizes[SlotOfKind(kind)]);
            }
            lc::IgnoreCode(SetEndFormat(copies + kEndFormatTypeAt, nullptr,
                                        copies + kEndFormatParaAt, nullptr,
                                        copies + kEndFormatTabAt, nullptr),
                           "without the block the text's own formats apply");
        }
    }
    // This comes after the CharAt and SpecAt calls above, because they load the cache again.
    DropBlockCache();
    ResetDbcsCache();
    const std::uint32_t count = last - first;
    const auto at = static_cast<std::int32_t>(first);
    const lc::ErrCode deleted = DeleteStoryText(storage, at, count);
    // Done before the result is tested, since even a failed deletion may have moved run starts.
    ResetRunCaches(storage);
    if (deleted != lc::kNoErr)
        return Fail(kErrBufferDelete);   // the text may be part-deleted: the buffer stops
    if (m_placed && ShrinkRunsForDelete(storage, at, count) != lc::kNoErr)
        return Fail(kErrBufferDelete);
    m_length = StoryCharCount(storage);
    // Removing one character that is not a paragraph mark cannot join two paragraphs. Longer
    // ranges are not searched for marks and always go through the spreading step.
    if (count == 1 && lastDeleted != mark)
        return lc::kNoErr;
    std::uint32_t spreadCount = 0;
    const lc::ErrCode spreadErr = SpreadParaFormat(storage, first, &spreadCount);
    // Spreading and merging can change the runs again, so the caches filled since the first reset
    // are dropped as well.
    ResetRunCaches(storage);
    if (spreadErr != lc::kNoErr)
        return Fail(kErrBufferDelete);
    // Characters outside the deleted range now have other paragraph formats, so a placed story is
    // flagged for composing.
    if (spreadCount > 0 && m_placed)
        storage->flags = static_cast<std::int16_t>(static_cast<std::uint16_t>(storage->flags) |
                                                   kStoryNeedsCompose);
    if (spread)
        *spread = spreadCount;
    return lc::kNoErr;
}

// Brings the buffer up to date after text was inserted by other means. It uses m_storage directly,
// so a closed buffer is not reopened and only its noted length grows.
void StoryTextBuffer::NoteInserted(std::uint32_t offset, std::uint32_t count)
{
    DropBlockCache();
    ResetDbcsCache();
    ResetRunCaches(m_storage);
    // Compared with the length from before the insertion, so this must come before m_length is
    // updated.
    if (offset >= m_length)
        FreeEndFormat();
    m_length = m_storage ? StoryCharCount(m_storage) : m_length + count;
}

void StoryTextBuffer::NoteDeleted(std::uint32_t first, std::uint32_t last)
{
    DropBlockCache();
    ResetDbcsCache();
    ResetRunCaches(m_storage);
    // The old length is needed here too: a deletion that reached the story end makes the end
    // format obsolete.
    if (last >= m_length)
        FreeEndFormat();
    const std::uint32_t count = last > first ? last - first : 0;
    // Clamped so that the unsigned length cannot wrap: a noted length of 5 less 8 characters gives
    // 0, and a reversed range counts as empty.
    m_length = m_storage ? StoryCharCount(m_storage) : m_length - std::min(count, m_length);
}

// ---- Searching -----------------------------------------------------------------------------

bool StoryTextBuffer::IsMarkerOfPattern(std::uint32_t offset, const char* pattern)
{
    // Tells whether the marker character at offset is the kind of link the pattern asks for. The
    // character alone does not say whether it is a source or an anchor, so the hyperlink services
    // decide.
    if (!pattern || pattern[0] != '^' || pattern[1] == '\0')
        return false;
    char source = 0;
    char anchor = 0;
    LinkLetters(&source, &anchor);
    const HyperlinkServices* links = nullptr;
    if (GetServices(&links) != lc::kNoErr)
        return false;
    const HSTORE store = m_ref->Publication().store;
    // A letter of 0 means the caret table was not read, and it is kept from matching.
    if (source != 0 && pattern[1] == source)
        return links->isSourceMarkerAt(store, m_ref->StoryId(), offset);
    if (anchor != 0 && pattern[1] == anchor)
        return links->isAnchorMarkerAt(store, m_ref->StoryId(), offset);
    return false;
}

// Looks for either character from *offset through end inclusive, block by block. A miss moves
// *offset just past the searched range, at most to the story length, so the caller can go on from
// there.
bool StoryTextBuffer::FindCharInText(char a, char b, std::uint32_t* offset, std::uint32_t end,
                                     const char* pattern)
{
    const std::uint32_t length = Length();
    std::uint32_t at = *offset;
    // The last position to test: a length of 10 and an end of 20 give 9. An empty story gives 0,
    // and the loop test against length then ends the search at once.
    const std::uint32_t stop = std::min<std::uint32_t>(end, length == 0 ? 0 : length - 1);
    while (at < length && at <= stop) {
        std::uint32_t blockLength = 0;
        const char* block = TextBlockAt(at, &blockLength);
        if (!block)
            break;
        // Limits the step to the block and the range; at 4 with a stop of 9, at most 6 characters
        // are looked at.
        const std::uint32_t n = std::min(blockLength, stop - at + 1);
        for (std::uint32_t i = 0; i < n; ++i) {
            const char c = block[i];
            if (c != a && c != b)
                continue;
            bool match = false;
            if (c == kMarkerChar18) {
                match = IsMarkerOfPattern(at + i, pattern);
                block = TextBlockAt(at, &blockLength);   // the services may read the story
                if (!block)
                    break;
            } else {
                // A quick filter on the pattern's second character, skipped for caret patterns and
                // at the last character of a block. A hit is therefore a candidate and not yet a
                // match of the whole pattern.
                match = !pattern || pattern[0] == '^' || pattern[0] == '\0' ||
                        pattern[1] == '\0' || i + 1 >= blockLength || pattern[1] == block[i + 1];
            }
            if (match) {
                *offset = at + i;
                return true;
            }
        }
        at += n;
    }
    *offset = std::min(stop + 1, length);
    return false;
}

namespace {

std::uint16_t PairAt(StoryTextBuffer* buffer, std::uint32_t at)
{
    // The first byte becomes the high half, so 0x82 and 0xA0 give 0x82A0. Each byte is read by
    // value in its own call, because the two may lie in different blocks and the second call can
    // move the first pointer. The unsigned casts prevent sign extension.
    const auto hi = static_cast<std::uint8_t>(*buffer->CharAt(at));
    const auto lo = static_cast<std::uint8_t>(*buffer->CharAt(at + 1));
    return static_cast<std::uint16_t>((hi << 8) | lo);
}

}  // namespace

bool StoryTextBuffer::FindCodeInText(std::uint16_t a, std::uint16_t b, std::uint32_t* offset,
                                     std::uint32_t end)
{
    const std::uint32_t length = Length();
    const std::uint32_t stop = std::min<std::uint32_t>(end, length == 0 ? 0 : length - 1);
    // A pair needs a following byte, so the last character of the story cannot start one. The end
    // applies to the first byte only; the second may lie just behind it.
    for (std::uint32_t at = *offset; at + 1 < length && at <= stop; ++at) {
        const std::uint16_t code = PairAt(this, at);
        if (code == a || code == b) {
            *offset = at;
            return true;
        }
    }
    *offset = std::min(stop + 1, length);
    return false;
}

// Searches for single characters and two-byte codes in one pass. *kind becomes 1 for a character,
// 2 for a code and 0 for neither, and at the same position the single character wins.
bool StoryTextBuffer::FindCharOrCodeInText(char a, char b, std::uint16_t c, std::uint16_t d,
                                           std::uint16_t e, std::uint32_t* offset,
                                           std::uint32_t end, std::int16_t* kind)
{
    *kind = 0;
    const std::uint32_t length = Length();
    const std::uint32_t stop = std::min<std::uint32_t>(end, length == 0 ? 0 : length - 1);
    for (std::uint32_t at = *offset; at < length && at <= stop; ++at) {
        const char ch = *CharAt(at);
        if (ch == a || ch == b) {
            *offset = at;
            *kind = 1;
            return true;
        }
        // The story's last character can still match as a single character but has no partner for
        // a code.
        if (at + 1 < length) {
            const std::uint16_t code = PairAt(this, at);
            if (code == c || code == d || code == e) {
                *offset = at;
                *kind = 2;
                return true;
            }
        }
    }
    *offset = std::min(stop + 1, length);
    return false;
}

// ---- Case tables ---------------------------------------------------------------------------

namespace {

// A 256-byte table of every byte through the system's mapping, built once; null when memory
// failed (tried again on the next call).
const std::uint8_t* CaseTable(bool upper)
{
    static std::uint8_t* tables[2] = {nullptr, nullptr};
    // A reference to the static slot, so the table made below is kept for later calls; upper and
    // lower case have one slot each.
    std::uint8_t*& table = tables[upper ? 1 : 0];
    if (!table) {
        table = lc::NewIdentityTable();
        // Only bytes 0 to 127 go through the C library mapping: in the upper table 97 becomes 65.
        // Bytes from 128 on keep the value the identity table gave them.
        if (table)
            for (int i = 0; i < 128; ++i)
                table[i] = static_cast<std::uint8_t>(upper ? std::toupper(i) : std::tolower(i));
    }
    return table;
}

// Returns 1 once the character has been looked up, even if it has no other case, and 0 with *c
// unchanged when the table could not be allocated.
std::int16_t MapCase(char* c, bool upper)
{
    const std::uint8_t* table = CaseTable(upper);
    if (!table)
        return 0;
    *c = static_cast<char>(table[static_cast<std::uint8_t>(*c)]);
    return 1;
}

}  // namespace

std::int16_t UpperCaseChar(char* c) { return MapCase(c, true); }
std::int16_t LowerCaseChar(char* c) { return MapCase(c, false); }
