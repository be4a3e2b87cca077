/*
 * Records the edits of a story in a log and lets text positions catch up with them when they are
 * next used. The last log entry is blank and carries the references of the up-to-date positions;
 * an edit fills it and appends another, which leaves those positions one entry behind. Moving or
 * comparing a position goes through UpdateTextPos, which replays the entries it missed, moves its
 * reference to the newest entry and lets the front of the log go. The searches and the sorted
 * PositionList build on such positions, and a position has to be released to give its reference
 * back.
 */
#include "text/EditLog.h"

#include "foundation/DoubleByte.h"
#include "store/services/ComposeServices.h"
#include "text/Paragraphs.h"
#include "text/Story.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"

#include "platform/memory/Memory.h"
#include "platform/store/Store.h"

#include <algorithm>
#include <cstring>
#include <new>

// The blank entry must exist from the start: NewestStamp names the last entry and TakeLogStamp
// counts on it, so an empty list would leave new positions without an entry to hold.
EditLog::EditLog(Story* story) : m_story(story), m_entries(sizeof(EditLogEntry), 8)
{
    if (!m_entries.IsConstructed()) {
        FailConstruction(kErrEditLogBuild);
        return;
    }
    lc::toolbox::ListLock lock(m_entries);
    auto* blank = lock.IsLocked() ? static_cast<EditLogEntry*>(m_entries.Append(1)) : nullptr;
    if (!blank) {
        FailConstruction(kErrEditLogBuild);
        return;
    }
    *blank = EditLogEntry{0, 0, 0, 0};
}

std::uint32_t EditLog::StoryLength() const { return m_story ? m_story->Length() : 0; }

EditLogEntry* EditLog::Entry(std::int16_t index)
{
    return static_cast<EditLogEntry*>(m_entries.ElementAt(index));
}

lc::ErrCode EditLog::RecordEdit(std::int32_t kind, std::uint32_t position, std::int32_t length)
{
    if (m_entries.Count() >= kMaxEditLogEntries)
        return lc::Fail(kErrEditLogFull);
    lc::toolbox::ListLock lock(m_entries);
    if (!lock.IsLocked())
        return lc::Fail(kErrEditLogFull);
    // Grow first, so that a failure leaves the newest entry blank.
    auto* blank = static_cast<EditLogEntry*>(m_entries.Append(1));
    if (!blank)
        return lc::Fail(kErrEditLogFull);
    *blank = EditLogEntry{0, 0, 0, 0};
    // Append has made the former newest entry second to last, and that is the one to fill. With
    // base 10 and three entries, the edit goes to stamp 12 and the new blank one is stamp 13, so a
    // position stamped 12 now has one entry to replay.
    EditLogEntry* edit = Entry(static_cast<std::int16_t>(m_entries.Count() - 2));
    edit->kind = kind;
    edit->position = kind >= kEditReload ? 0 : position;
    edit->length = kind >= kEditReload ? 0 : length;
    // An edit that no position has to replay is not kept: without this a story edited while
    // nobody holds a position would grow its log until it refused every edit.
    std::int16_t unused = 0;
    while (unused < m_entries.Count() - 1 && Entry(unused)->references == 0)
        ++unused;
    DropFront(unused);
    return lc::kNoErr;
}

std::int32_t EditLog::TakeLogStamp()
{
    lc::toolbox::ListLock lock(m_entries);
    if (lock.IsLocked())
        ++Entry(static_cast<std::int16_t>(m_entries.Count() - 1))->references;
    return NewestStamp();
}

void EditLog::ReleaseLogStamp(std::int32_t stamp)
{
    const std::int32_t at = stamp - m_base;
    if (at < 0 || at >= m_entries.Count())
        return;   // not a stamp of this log
    lc::toolbox::ListLock lock(m_entries);
    if (!lock.IsLocked())
        return;
    EditLogEntry* entry = Entry(static_cast<std::int16_t>(at));
    if (entry->references > 0)
        --entry->references;
    // Nothing is dropped unless it was the front entry that came free. With references 1, 0, 0, 2,
    // releasing the first lets three entries go at once, and the fourth becomes index 0.
    if (at != 0 || entry->references != 0)
        return;
    std::int16_t unused = 0;
    while (unused < m_entries.Count() - 1 && Entry(unused)->references == 0)
        ++unused;
    DropFront(unused);
}

void EditLog::DropFront(std::int16_t count)
{
    if (count <= 0)
        return;
    // Remove takes the last index, not a count. The base grows only when the entries are really
    // gone, so that the stamps held by positions still lead to the same entries.
    if (m_entries.Remove(0, static_cast<std::int16_t>(count - 1), lc::toolbox::Shrink::Keep) ==
        lc::kNoErr)
        m_base += count;
}

void EditLog::ReplayOne(std::uint32_t* offset, std::int32_t* stamp, std::int32_t bias,
                        std::int16_t* dropped)
{
    const std::int32_t newest = m_entries.Count() - 1;
    const std::int32_t first = *stamp - m_base;
    if (first < 0 || first >= newest)
        return;   // up to date, or not a stamp of this log
    std::uint32_t p = *offset;
    for (std::int16_t i = static_cast<std::int16_t>(first); i < newest; ++i) {
        EditLogEntry* e = Entry(i);
        if (e->kind >= kEditReload) {
            p = bias ? StoryLength() : 0;
        } else if (e->position < p || (bias && e->position == p)) {
            const auto length = static_cast<std::uint32_t>(e->length);
            // Take a deletion of 4 at 10: offset 20 becomes 16, while offset 12 lay inside the
            // deleted text and lands on 10. An insertion of 3 at 10 moves offset 10 to 13 with
            // bias 1 and leaves it alone with bias 0.
            if (e->kind == kEditDelete)
                p = e->position + length < p ? p - length : e->position;
            else if (e->kind == kEditInsert)
                p += length;
        }
        // The position's reference walks along with it, off this entry and onto the next, and so
        // ends on the newest.
        if (e->references > 0)
            --e->references;
        // The counter grows only while it equals the index, so it counts an unbroken run from the
        // front. With two positions on entry 0 it is still 0 after the first walk; the second walk
        // empties entry 0, counts it, and goes on counting the entries behind it that nobody else
        // holds.
        if (*dropped == i && e->references == 0)
            ++*dropped;
        ++Entry(static_cast<std::int16_t>(i + 1))->references;
    }
    // A reset followed by insertions replayed onto an old position can overshoot the text
    // as it is now.
    *offset = std::min(p, StoryLength());
    *stamp = m_base + newest;
}

void EditLog::ReplayEditLog(std::uint32_t* offset, std::int32_t* stamp, std::int32_t bias)
{
    lc::toolbox::ListLock lock(m_entries);
    if (!lock.IsLocked())
        return;
    std::int16_t dropped = 0;
    ReplayOne(offset, stamp, bias, &dropped);
    DropFront(dropped);
}

void EditLog::ReplayEditLogMany(TextPos* first, std::size_t stride, std::int32_t count)
{
    lc::toolbox::ListLock lock(m_entries);
    if (!lock.IsLocked())
        return;
    std::int16_t dropped = 0;
    // Steps by bytes because each position may be followed by a payload. The positions must all
    // belong to this log, as their own log pointers are not looked at.
    auto* at = reinterpret_cast<std::uint8_t*>(first);
    for (std::int32_t n = 0; n < count; ++n, at += stride) {
        auto* pos = reinterpret_cast<TextPos*>(at);
        ReplayOne(&pos->offset, &pos->stamp, pos->bias, &dropped);
    }
    DropFront(dropped);
}

// ---- Positions -----------------------------------------------------------------------------

void UpdateTextPos(TextPos* pos)
{
    // A position without a log keeps its offset as it is. The stamp test spares an up-to-date
    // position the lock and the walk.
    if (pos->log && pos->stamp < pos->log->NewestStamp())
        pos->log->ReplayEditLog(&pos->offset, &pos->stamp, pos->bias);
}

void InitTextPos(TextPos* pos, Story* story, std::int32_t bias)
{
    // What the position held before is overwritten without being released, so it must not own a
    // stamp at this point.
    pos->log = story ? story->Log() : nullptr;
    pos->stamp = pos->log ? pos->log->TakeLogStamp() : 0;
    pos->offset = 0;
    pos->bias = bias;
}

void CopyTextPosBias(TextPos* pos, TextPos* other, std::int32_t bias)
{
    // The source is brought up to date first, because its offset is stored beside a newest stamp;
    // a stale offset would miss the entries in between for good.
    UpdateTextPos(other);
    pos->log = other->log;
    pos->stamp = pos->log ? pos->log->TakeLogStamp() : 0;
    pos->offset = other->offset;
    pos->bias = bias;
}

void CopyTextPos(TextPos* pos, TextPos* other) { CopyTextPosBias(pos, other, other->bias); }

void AssignTextPos(TextPos* pos, TextPos* other)
{
    if (pos == other)
        return;
    UpdateTextPos(other);
    // On the same log the update alone moves the reference to the newest entry, and only offset
    // and bias remain to be copied. A different log needs the old reference returned before a new
    // one is taken.
    if (pos->log == other->log) {
        UpdateTextPos(pos);
    } else {
        ReleaseTextPos(pos);
        pos->log = other->log;
        pos->stamp = pos->log ? pos->log->TakeLogStamp() : 0;
    }
    pos->offset = other->offset;
    pos->bias = other->bias;
}

void ReleaseTextPos(TextPos* pos)
{
    if (pos->log)
        pos->log->ReleaseLogStamp(pos->stamp);
    pos->log = nullptr;
}

std::uint32_t TextPosOffset(TextPos* pos)
{
    UpdateTextPos(pos);
    return pos->offset;
}

std::int32_t CompareTextPos(TextPos* pos, TextPos* other)
{
    UpdateTextPos(pos);
    UpdateTextPos(other);
    // The unsigned difference read as signed gives the order, 5 against 8 giving -3, as long as
    // the offsets are less than 2^31 apart. The logs are not compared, so the answer means
    // something only for positions in one story.
    return static_cast<std::int32_t>(pos->offset - other->offset);
}

namespace {

std::uint32_t LengthOf(const TextPos* pos) { return pos->log ? pos->log->StoryLength() : 0; }

// offset + delta within 0 .. length, in 64-bit so that no delta wraps.
void MoveBy(TextPos* pos, std::int64_t delta)
{
    UpdateTextPos(pos);
    const std::int64_t to = std::clamp<std::int64_t>(static_cast<std::int64_t>(pos->offset) + delta,
                                                     0, LengthOf(pos));
    pos->offset = static_cast<std::uint32_t>(to);
}

}  // namespace

void NextTextPos(TextPos* pos) { MoveBy(pos, 1); }
void PrevTextPos(TextPos* pos) { MoveBy(pos, -1); }
void OffsetTextPos(TextPos* pos, std::int32_t delta) { MoveBy(pos, delta); }
// Widened before the sign is turned, since the smallest 32-bit value has no positive counterpart.
void BackTextPos(TextPos* pos, std::int32_t delta) { MoveBy(pos, -static_cast<std::int64_t>(delta)); }

void SetTextPosOffset(TextPos* pos, std::uint32_t offset)
{
    // Replaying only after the new offset is stored would shift it by edits that came before it.
    UpdateTextPos(pos);
    pos->offset = std::min(offset, LengthOf(pos));
}

void CloneTextPos(TextPos* pos, TextPos* out) { CopyTextPos(out, pos); }

void NextCharTextPos(TextPos* pos)
{
    UpdateTextPos(pos);
    StoryStorage* storage = pos->log ? pos->log->OwningStory()->Storage() : nullptr;
    const bool lead =
        storage && GetDbcsByteKind(storage, static_cast<std::int32_t>(pos->offset)) == lc::kByteLead;
    MoveBy(pos, lead ? 2 : 1);
}

bool IsWordStartPos(TextPos* pos)
{
    UpdateTextPos(pos);
    // LengthOf gives 0 without a log, so such a position leaves here and the null log is not
    // followed below.
    if (pos->offset == 0 || pos->offset >= LengthOf(pos))
        return true;
    StoryStorage* storage = pos->log->OwningStory()->Storage();
    const ComposeServices* compose = nullptr;
    char before = 0;
    return storage && GetServices(&compose) == lc::kNoErr &&
           FSReadBytes(storage->lists[kSlotChars], static_cast<std::int32_t>(pos->offset - 1), 1,
                       &before) == lc::kNoErr &&
           (compose->charClassFlags(static_cast<std::uint8_t>(before)) & kClassEndsWord) != 0;
}

std::int32_t DbcsBoundaryKind(std::int16_t script, const char* text, std::uint32_t length,
                              std::uint32_t count)
{
    count = std::min(count, length);
    std::uint32_t at = 0;
    // The walk has to begin at the start of the text, as a byte by itself does not tell whether it
    // is a lead or a trail byte. For a lead byte, its trail and a plain letter, count 1 walks to 2
    // and gives 1, count 0 gives -1 and count 2 gives 0.
    while (at < count)
        at += lc::IsLeadByteOfScript(script, static_cast<std::uint8_t>(text[at])) ? 2 : 1;
    if (at > count)
        return 1;
    return count < length && lc::IsLeadByteOfScript(script, static_cast<std::uint8_t>(text[count]))
               ? -1
               : 0;
}

char* CopyTextFromPos(TextPos* pos, std::uint32_t count, HGLOBAL* handle)
{
    *handle = 0;
    UpdateTextPos(pos);
    StoryStorage* storage = pos->log ? pos->log->OwningStory()->Storage() : nullptr;
    // Compared with what remains rather than as offset + count, a sum that could wrap for a large
    // count.
    if (!storage || count > StoryCharCount(storage) - pos->offset ||
        VMNewHandle(count, handle) != lc::kNoErr)
        return nullptr;
    void* bytes = nullptr;
    if (VMLockHandle(*handle, &bytes) == lc::kNoErr) {
        if (count == 0 || FSReadBytes(storage->lists[kSlotChars],
                                      static_cast<std::int32_t>(pos->offset), count,
                                      bytes) == lc::kNoErr)
            return static_cast<char*>(bytes);
        lc::IgnoreCode(VMUnlockHandle(*handle), "disposed next");
    }
    lc::IgnoreCode(VMDisposeHandle(*handle), "unlocked");
    *handle = 0;
    return nullptr;
}

namespace {

// The buffer of the position's story, with its storage open; null when there is none.
StoryTextBuffer* BufferOf(TextPos* pos)
{
    UpdateTextPos(pos);
    if (!pos->log)
        return nullptr;
    Story* story = pos->log->OwningStory();
    return story && story->Storage() ? story->TextBuffer() : nullptr;
}

// Whether a match at `at` stands: not on a trail byte, and not a high search character in
// text of a single-byte font (there it is no character of its own).
bool MatchStands(StoryStorage* storage, std::uint32_t at, bool highChar)
{
    const std::int16_t kind = GetDbcsByteKind(storage, static_cast<std::int32_t>(at));
    if (kind == lc::kByteTrail)
        return false;
    return !(highChar && kind == lc::kByteSingle && GetDbcsCacheCodePage() == 0);
}

// Runs `find` (a buffer search from an offset) until a match stands or the span is done.
template <typename Find>
bool SearchFrom(TextPos* pos, std::uint32_t end, Find find)
{
    StoryTextBuffer* buffer = BufferOf(pos);
    if (!buffer)
        return false;
    std::uint32_t at = pos->offset;
    while (true) {
        bool high = false;
        if (!find(buffer, &at, &high)) {
            pos->offset = std::min(at, LengthOf(pos));
            return false;
        }
        StoryStorage* storage = pos->log->OwningStory()->Storage();
        if (!storage || MatchStands(storage, at, high)) {
            pos->offset = at;
            return storage != nullptr;
        }
        // A rejected match counts as searched: after one at 12 the search goes on from 13. At the
        // last place, say 20 with end 20, the position is left at 21, or at the story end if that
        // is nearer.
        if (at >= end) {
            pos->offset = std::min(at + 1, LengthOf(pos));
            return false;
        }
        ++at;
    }
}

}  // namespace

const char* GetTextBefore(TextPos* pos, std::uint32_t* offsetInBlock, std::uint32_t* blockLength)
{
    *offsetInBlock = 0;
    *blockLength = 0;
    StoryTextBuffer* buffer = BufferOf(pos);
    if (!buffer)
        return nullptr;
    // Asks for the block around the character before the position; position 0 has none and asks
    // from 0. The call changes start to the block's own start, so position 250 in a block from 49
    // gives 201.
    std::uint32_t start = pos->offset > 0 ? pos->offset - 1 : 0;
    std::uint32_t length = 0;
    const char* block = buffer->TextBlockAround(&start, &length);
    if (!block)
        return nullptr;
    *offsetInBlock = pos->offset - start;
    *blockLength = length;
    return block;
}

bool FindCharFrom(TextPos* pos, char a, char b, std::uint32_t end, const char* pattern)
{
    return SearchFrom(pos, end, [&](StoryTextBuffer* buffer, std::uint32_t* at, bool* high) {
        if (!buffer->FindCharInText(a, b, at, end, pattern))
            return false;
        const char c = *buffer->CharAt(*at);
        *high = static_cast<std::uint8_t>(c) >= 0x80;
        return true;
    });
}

bool FindCodeFrom(TextPos* pos, std::uint16_t a, std::uint16_t b, std::uint32_t end)
{
    return SearchFrom(pos, end, [&](StoryTextBuffer* buffer, std::uint32_t* at, bool*) {
        return buffer->FindCodeInText(a, b, at, end);
    });
}

bool FindCharOrCodeFrom(TextPos* pos, char a, char b, std::uint16_t c, std::uint16_t d,
                        std::uint16_t e, std::uint32_t end, std::int16_t* kind)
{
    *kind = 0;
    return SearchFrom(pos, end, [&](StoryTextBuffer* buffer, std::uint32_t* at, bool* high) {
        if (!buffer->FindCharOrCodeInText(a, b, c, d, e, at, end, kind))
            return false;
        *high = *kind == 1 && static_cast<std::uint8_t>(*buffer->CharAt(*at)) >= 0x80;
        return true;
    });
}

bool IsParaStartPos(TextPos* pos)
{
    UpdateTextPos(pos);
    if (pos->offset == 0 || pos->offset >= LengthOf(pos))
        return true;
    StoryStorage* storage = pos->log->OwningStory()->Storage();
    char before = 0;
    return storage && FSReadBytes(storage->lists[kSlotChars],
                                  static_cast<std::int32_t>(pos->offset - 1), 1,
                                  &before) == lc::kNoErr &&
           before == 13;
}

// ---- PositionList --------------------------------------------------------------------------

namespace {

std::uint16_t StrideFor(std::uint16_t payload)
{
    constexpr std::size_t align = alignof(TextPos);
    const std::size_t size = sizeof(TextPos) + payload;
    // Rounds up so that the next element's TextPos is aligned too: 30 bytes at an alignment of 8
    // give 32.
    const std::size_t stride = (size + align - 1) / align * align;
    return stride > 0xFFFF ? 0 : static_cast<std::uint16_t>(stride);   // 0 fails the list
}

}  // namespace

// m_stride has to be initialised before m_elements, which takes it as the element size; the
// declaration order in the class secures that.
PositionList::PositionList(Story* story, std::int32_t bias, std::uint16_t payloadBytes)
    : m_bias(bias), m_payload(payloadBytes), m_stride(StrideFor(payloadBytes)),
      m_elements(m_stride, 16)
{
    if (!m_elements.IsConstructed() || !story || !story->Log()) {
        FailConstruction(kErrPositionListBuild);
        return;
    }
    lc::toolbox::ListLock lock(m_elements);
    auto* element = lock.IsLocked() ? static_cast<std::uint8_t*>(m_elements.Append(1)) : nullptr;
    if (!element) {
        FailConstruction(kErrPositionListSentinel);
        return;
    }
    std::memset(element, 0, m_stride);
    auto* sentinel = new (element) TextPos;
    // Bias 1 makes text inserted at the story end push the sentinel along, so that it stays last.
    InitTextPos(sentinel, story, 1);
    sentinel->offset = story->Length();
}

PositionList::~PositionList()
{
    lc::toolbox::ListLock lock(m_elements);
    if (!lock.IsLocked())
        return;
    // The list knows its elements only by their size, so their references have to be returned
    // here; the sentinel holds one too.
    for (std::int16_t i = 0; i < m_elements.Count(); ++i)
        ReleaseTextPos(At(i));
}

TextPos* PositionList::At(std::int16_t index)
{
    return static_cast<TextPos*>(m_elements.ElementAt(index));
}

Story* PositionList::GetFirstListStory()
{
    lc::toolbox::ListLock lock(m_elements);
    TextPos* first = lock.IsLocked() && m_elements.Count() > 0 ? At(0) : nullptr;
    return first && first->log ? first->log->OwningStory() : nullptr;
}

TextPos* PositionList::FindPositionSlot(TextPos* pos, std::int16_t* index)
{
    *index = -1;
    lc::toolbox::ListLock lock(m_elements);
    if (!lock.IsLocked() || m_elements.Count() == 0)
        return nullptr;
    UpdateTextPos(pos);
    TextPos* first = At(0);
    UpdateTextPos(first);
    if (first->offset >= pos->offset) {
        *index = 0;
        return first;
    }
    // From here the element at low is known to lie below the position. c falls in low + 1 .. high,
    // so c - 1 is a valid index and each pass narrows the range. With offsets 0, 10, 20, 30 and
    // position 15, c is 2: 20 is not below, 10 is, so the slot is 2.
    std::int16_t low = 0;
    std::int16_t high = static_cast<std::int16_t>(m_elements.Count() - 1);
    while (low < high) {
        const auto c = static_cast<std::int16_t>((low + high) / 2 + 1);
        TextPos* probe = At(c);
        UpdateTextPos(probe);
        if (probe->offset < pos->offset) {
            low = c;
            continue;
        }
        TextPos* before = At(static_cast<std::int16_t>(c - 1));
        UpdateTextPos(before);
        if (before->offset < pos->offset) {
            *index = c;
            return probe;
        }
        high = static_cast<std::int16_t>(c - 1);
    }
    // Every element lies below the position: only past the sentinel, which a position
    // inside the story never is.
    return nullptr;
}

bool PositionList::HasPosition(TextPos* pos)
{
    std::int16_t index = -1;
    TextPos* slot = FindPositionSlot(pos, &index);
    return slot && index != m_elements.Count() - 1 && slot->offset == pos->offset;
}

std::int16_t PositionList::InsertPosition(TextPos* pos)
{
    std::int16_t index = -1;
    TextPos* slot = FindPositionSlot(pos, &index);
    if (!slot)
        return -1;
    // With offsets 0, 10 and the sentinel at 30, inserting 15 answers index 2, 10 answers its
    // existing index 1, and 30 goes in at 2 in front of the sentinel.
    if (index != m_elements.Count() - 1 && slot->offset == pos->offset)
        return index;
    lc::toolbox::ListLock lock(m_elements);
    if (!lock.IsLocked())
        return -1;
    auto* element = static_cast<std::uint8_t*>(m_elements.Insert(1, index));
    if (!element)
        return -1;
    std::memset(element, 0, m_stride);
    CopyTextPosBias(new (element) TextPos, pos, m_bias);
    return index;
}

void PositionList::RemoveRange(std::int16_t first, std::int16_t count)
{
    if (first < 0 || count <= 0 || first + count > m_elements.Count())
        return;
    lc::toolbox::ListLock lock(m_elements);
    if (!lock.IsLocked())
        return;
    // Released before the elements go; a reference lost here would keep the log from dropping its
    // entry and the later ones.
    for (std::int16_t i = first; i < first + count; ++i)
        ReleaseTextPos(At(i));
    lc::IgnoreCode(m_elements.Remove(first, static_cast<std::int16_t>(first + count - 1),
                                     lc::toolbox::Shrink::Keep),
                   "a range inside the list");
}

void PositionList::RemovePositionAt(std::int16_t index)
{
    if (index < m_elements.Count() - 1)   // the sentinel stays
        RemoveRange(index, 1);
}

void PositionList::RemoveLeadingPositions(std::int16_t count)
{
    RemoveRange(0, std::min<std::int16_t>(count, static_cast<std::int16_t>(m_elements.Count() - 1)));
}

void PositionList::RemovePositionsBeforeEnd(std::int16_t count)
{
    const auto before = static_cast<std::int16_t>(m_elements.Count() - 1);
    count = std::min(count, before);
    // With six elements and a count of 2, before is 5 and elements 3 and 4 go, leaving the
    // sentinel.
    RemoveRange(static_cast<std::int16_t>(before - count), count);
}

void PositionList::ClearPositionList()
{
    RemoveRange(0, static_cast<std::int16_t>(m_elements.Count() - 1));
}

std::uint32_t PositionList::PositionOffsetAt(std::int16_t index)
{
    lc::toolbox::ListLock lock(m_elements);
    if (!lock.IsLocked() || index < 0 || index >= m_elements.Count())
        return 0;
    return At(index)->offset;
}

void PositionList::SetPositionData(std::int16_t index, const void* data, std::uint16_t count,
                                   std::uint16_t at)
{
    if (index < 0 || index >= m_elements.Count() || at >= m_payload)
        return;
    if (count == 0)
        count = m_payload;
    // Cut to what is left after at: with a payload of 8 and at 6, a count of 0 first becomes 8 and
    // then 2.
    count = std::min<std::uint16_t>(count, static_cast<std::uint16_t>(m_payload - at));
    lc::toolbox::ListLock lock(m_elements);
    if (!lock.IsLocked())
        return;
    std::memcpy(reinterpret_cast<std::uint8_t*>(At(index)) + sizeof(TextPos) + at, data, count);
}

bool PositionList::ReadPositionData(std::int16_t index, void* out)
{
    if (index < 0 || index >= m_elements.Count())
        return false;
    lc::toolbox::ListLock lock(m_elements);
    if (!lock.IsLocked())
        return false;
    std::memcpy(out, reinterpret_cast<std::uint8_t*>(At(index)) + sizeof(TextPos), m_payload);
    return true;
}

void PositionList::ReplayPositionList()
{
    lc::toolbox::ListLock lock(m_elements);
    if (!lock.IsLocked() || m_elements.Count() == 0)
        return;
    TextPos* first = At(0);
    // The first element's log serves for all, so InsertPosition must be given positions of the
    // list's own story. Replaying them in one call drops old log entries once, after the last
    // element.
    if (first->log)
        first->log->ReplayEditLogMany(first, m_stride, m_elements.Count());
}
