/*
 * Finds paragraph and word boundaries in a story's character list and tells which bytes belong to
 * double-byte characters. The paragraph walks read the list directly and look only for the mark
 * byte, while the word test combines the composition service's class table with the byte-kind
 * lookup. That lookup goes through one static cache, a window of text for a single story that is
 * rebuilt when a position falls outside it. The window is a copy, so it has to be forgotten after
 * a text change before byte kinds are asked for again.
 */
#include "text/Paragraphs.h"

#include "text/RunLists.h"
#include "text/Story.h"

#include "foundation/DoubleByte.h"
#include "platform/base/ByteOrder.h"
#include "platform/memory/Memory.h"
#include "platform/store/Store.h"
#include "store/services/ComposeServices.h"

#include <algorithm>
#include <cstring>

namespace {

// Characters read at a time by the paragraph walks.
constexpr std::int32_t kWalkChunk = 256;

// The fallback window of the byte-kind cache, taken when no line run tells where a line
// starts: this many characters before the position and after it; positions in its first
// kSlidingMargin characters are never answered from it, since its start may fall inside a
// double-byte character.
constexpr std::int32_t kSlideBefore = 50;
constexpr std::int32_t kSlideAfter = 30;
constexpr std::int32_t kSlidingMargin = 20;

// Puts back the element a list had locked when the scope began: the byte-kind cache may
// look at the TypeSpec and line-run lists while their owners hold an element of them.
class KeepLockedElement {
public:
    // Notes the index only if the list is locked at this moment; otherwise m_index stays -1 and
    // the destructor does nothing. A null list is accepted and is not asked for its flags.
    explicit KeepLockedElement(HSTORELIST list) : m_list(list)
    {
        if (list != 0 && (FSGetListFlags(list) & kListLocked) != 0)
            m_index = FSCurrentIndex(list);
    }
    // Runs after the scope's own FSReleaseElement, so the owner's element ends up locked again.
    // The relock goes by index, so the scope must not insert or remove elements of the list.
    ~KeepLockedElement()
    {
        if (m_index >= 0)
            static_cast<void>(FSLockElement(m_list, m_index, 0));
    }
    // A copy would relock the same element once more when it is destroyed.
    KeepLockedElement(const KeepLockedElement&) = delete;
    KeepLockedElement& operator=(const KeepLockedElement&) = delete;

private:
    HSTORELIST m_list;
    std::int32_t m_index = -1;
};

// With script 0 the range is a single-byte run and text stays null. With another script text holds
// the bytes, and text[0] is the character at start. storyId and storage together say whose text it
// is.
struct DbcsCache {
    std::int32_t storyId = 0;
    const StoryStorage* storage = nullptr;
    std::int16_t font = 0;
    std::int16_t script = 0;
    std::int32_t start = 0;
    std::int32_t end = 0;          // start == end: nothing cached
    char* text = nullptr;          // the characters of [start, end), from VMAllocate
    bool sliding = false;
};

DbcsCache& Cache()
{
    static DbcsCache cache;
    return cache;
}

// The text is freed before the assignment, which would otherwise drop the only pointer to it. The
// story identity goes too, so the next lookup begins from nothing.
void ForgetCache(DbcsCache& c)
{
    VMFree(c.text);
    c = DbcsCache{};
}

lc::ErrCode ReadChar(const StoryStorage* storage, std::int32_t position, std::uint8_t* c)
{
    return FSReadBytes(storage->lists[kSlotChars], position, 1, c);
}

// Rebuilds the cache around `p` (below the character count). False when nothing usable
// could be cached; the cache is then reset.
bool RebuildCache(DbcsCache& c, StoryStorage* storage, std::int32_t p, std::int32_t count)
{
    // Drops only the window and keeps storyId and storage, which GetDbcsByteKind has just set. The
    // failure exits below clear those as well.
    VMFree(c.text);
    c.text = nullptr;
    c.start = c.end = 0;
    c.sliding = false;

    std::int32_t start = 0;
    std::int32_t end = 0;
    {
        const HSTORELIST types = storage->lists[kSlotTypeSpecs];
        KeepLockedElement keep(types);
        RunCache own;   // the storage's cache stays where its owner left it
        std::int32_t index = 0, offset = 0;
        std::uint8_t* run = nullptr;
        if (FindRunAt(types, &own, p, &index, &offset, &run) != lc::kNoErr || run == nullptr) {
            ForgetCache(c);
            return false;
        }
        // The run begins with its 16-bit length, and the font number follows at byte 2. Both are
        // read before the release, because run points into the locked element. For p = 120 at
        // offset 20 in a run of 300, the run covers 100 up to 400.
        c.font = static_cast<std::int16_t>(lc::LoadLE16(run + 2));
        start = p - offset;
        end = start + lc::LoadLE16(run);
        static_cast<void>(FSReleaseElement(types));
    }
    c.script = lc::GetFontCodePage(c.font);
    if (c.script == 0) {
        // A single-byte font: every byte of the run is a character of its own.
        c.start = start;
        c.end = end;
        return true;
    }

    std::int32_t candidate = 0;
    bool haveLine = false;
    if (const HSTORELIST lines = storage->lists[kSlotLineRuns];
        lines != 0 && FSGetListElementCount(lines) != 0) {
        KeepLockedElement keep(lines);
        RunCache own;
        std::int32_t index = 0, offset = 0;
        std::uint8_t* run = nullptr;
        if (FindRunAt(lines, &own, p, &index, &offset, &run) == lc::kNoErr && run != nullptr) {
            const std::int32_t length = lc::LoadLE16(run);
            // A line run that does not reach past p cannot give a window that holds p, so the
            // fallback below is taken instead.
            if (offset < length) {
                haveLine = true;
                // The later start wins, which keeps the window inside one font: with the font run
                // starting at 100 and the line at 80, it begins at 100.
                start = std::max(start, p - offset);
                candidate = p - offset + length;
            }
        }
        static_cast<void>(FSReleaseElement(lines));
    }
    if (!haveLine) {
        // With p = 1000 in a run from 0 to 5000 and enough text, the window is 950 up to 1030 and
        // then serves positions 970 to 1029. If the run starts at most 50 characters before p, its
        // own start is used and sliding stays false.
        if (p - start > kSlideBefore) {
            start = p - kSlideBefore;
            c.sliding = true;
        }
        candidate = p + kSlideAfter;
    }
    // The window ends at the nearest of the font run's end, the line's end or fallback reach, and
    // the end of the text. If that is not past p, there would be no byte for the caller to index.
    end = std::min({end, candidate, count});
    if (end <= p) {
        ForgetCache(c);
        return false;
    }
    c.text = static_cast<char*>(VMAllocate(static_cast<std::uint32_t>(end - start + 1)));
    if (c.text == nullptr ||
        FSReadBytes(storage->lists[kSlotChars], start, static_cast<std::uint32_t>(end - start),
                    c.text) != lc::kNoErr) {
        ForgetCache(c);
        return false;
    }
    c.start = start;
    c.end = end;
    return true;
}

}  // namespace

// Positions outside the text need no read. The flag is already 1 when a read fails, so it means
// something only together with kNoErr.
lc::ErrCode IsParagraphStart(StoryStorage* storage, std::int32_t position, std::int16_t* flag)
{
    if (storage == nullptr || flag == nullptr)
        return lc::Fail(lc::kErrRefused);
    *flag = 1;
    if (position <= 0 || position >= static_cast<std::int32_t>(StoryCharCount(storage)))
        return lc::kNoErr;
    std::uint8_t c = 0;
    if (lc::ErrCode err = ReadChar(storage, position - 1, &c); err != lc::kNoErr)
        return err;
    *flag = c == kParagraphMark ? 1 : 0;
    return lc::kNoErr;
}

// For the characters a, b, mark, c, d: forward from 0 gives 3, backward from 4 gives 3, and
// backward from 3 gives 0. The position is passed by value, so a caller may use one variable for
// it and for out, as ExpandToParagraphs does.
lc::ErrCode FindParaBoundary(StoryStorage* storage, std::int32_t position, std::int16_t forward,
                             std::int32_t* out)
{
    if (storage == nullptr || out == nullptr)
        return lc::Fail(lc::kErrRefused);
    const auto count = static_cast<std::int32_t>(StoryCharCount(storage));
    const HSTORELIST chars = storage->lists[kSlotChars];
    std::uint8_t buffer[kWalkChunk];
    if (forward != 0) {
        *out = count;
        // A negative position is walked from 0; one at or past the count skips the loop and leaves
        // the count as the answer.
        for (std::int32_t at = std::max(position, 0); at < count; at += kWalkChunk) {
            const std::int32_t n = std::min(kWalkChunk, count - at);
            if (lc::ErrCode err = FSReadBytes(chars, at, static_cast<std::uint32_t>(n), buffer);
                err != lc::kNoErr)
                return err;
            if (const void* mark = std::memchr(buffer, kParagraphMark, static_cast<std::size_t>(n))) {
                *out = at + static_cast<std::int32_t>(static_cast<const std::uint8_t*>(mark) - buffer) + 1;
                return lc::kNoErr;
            }
        }
        return lc::kNoErr;
    }
    *out = 0;
    // The walk starts at the character before the one before `position`: a mark right before
    // the position ends the paragraph asked about.
    for (std::int32_t last = std::min(position, count) - 2; last >= 0; last -= kWalkChunk) {
        // The chunks go backwards without gap or overlap: with last = 300 the first read takes 45
        // to 300 and the next one 0 to 44.
        const std::int32_t first = std::max(last - kWalkChunk + 1, 0);
        const std::int32_t n = last - first + 1;
        if (lc::ErrCode err = FSReadBytes(chars, first, static_cast<std::uint32_t>(n), buffer);
            err != lc::kNoErr)
            return err;
        for (std::int32_t i = n - 1; i >= 0; --i) {
            if (buffer[i] == kParagraphMark) {
                *out = first + i + 1;
                return lc::kNoErr;
            }
        }
    }
    return lc::kNoErr;
}

// For the characters a, b, mark, c, d, mark, e, f, start 4 and length 1 become start 3 and length
// 3. The arguments are written only at the end, so an error leaves them as they were.
lc::ErrCode ExpandToParagraphs(StoryStorage* storage, std::int32_t* start, std::int32_t* length)
{
    if (storage == nullptr || start == nullptr || length == nullptr)
        return lc::Fail(lc::kErrRefused);
    const auto count = static_cast<std::int32_t>(StoryCharCount(storage));
    std::int32_t from = std::clamp(*start, 0, count);
    std::int32_t to = std::clamp(from + std::max(*length, 0), from, count);
    std::int16_t starts = 0;
    // An empty range that sits on a paragraph start must still take in that paragraph, so its end
    // is treated as not being a start and moves forward. At the count the walk just answers the
    // count again.
    if (to == from || to == count) {
        starts = 0;
    } else if (lc::ErrCode err = IsParagraphStart(storage, to, &starts); err != lc::kNoErr) {
        return err;
    }
    if (starts == 0)
        if (lc::ErrCode err = FindParaBoundary(storage, to, 1, &to); err != lc::kNoErr)
            return err;
    // IsParagraphStart answers 1 at the count whatever comes before it, so the last character is
    // looked at here. An empty text goes to the other branch and stays at 0.
    if (from == count && count > 0) {
        // At the end of the text: in the paragraph before it, unless a mark closed that one.
        std::uint8_t last = 0;
        if (lc::ErrCode err = FSReadBytes(storage->lists[kSlotChars], count - 1, 1, &last);
            err != lc::kNoErr)
            return err;
        starts = last == kParagraphMark ? 1 : 0;
    } else if (lc::ErrCode err = IsParagraphStart(storage, from, &starts); err != lc::kNoErr) {
        return err;
    }
    if (starts == 0)
        if (lc::ErrCode err = FindParaBoundary(storage, from, 0, &from); err != lc::kNoErr)
            return err;
    *start = from;
    *length = to - from;
    return lc::kNoErr;
}

lc::ErrCode GetParaSpecsAt(StoryStorage* storage, std::int32_t position, lc::ParaSpec* para,
                           lc::TabSpec* tab)
{
    std::int16_t starts = 0;
    // This call also refuses a null storage before the lambda below touches its lists.
    if (lc::ErrCode err = IsParagraphStart(storage, position, &starts); err != lc::kNoErr)
        return err;
    const auto read = [&](int slot, void* out, std::size_t size) -> lc::ErrCode {
        if (out == nullptr)
            return lc::kNoErr;
        const HSTORELIST list = storage->lists[slot];
        std::int32_t index = 0, offset = 0;
        std::uint8_t* run = nullptr;
        const lc::ErrCode err =
            starts != 0 ? FindRunAt(list, CacheOfSlot(storage, slot), position, &index, &offset, &run)
                        : FindRunBefore(list, CacheOfSlot(storage, slot), position, &index,
                                        &offset, &run);
        if (err != lc::kNoErr)
            return err;
        // Zeroing first covers both a missing run and an element shorter than the struct, whose
        // remaining fields stay 0. A longer element is cut to the struct's size.
        std::memset(out, 0, size);
        if (run != nullptr)
            std::memcpy(out, run, std::min<std::size_t>(size, FSGetListElementSize(list)));
        return FSReleaseElement(list);
    };
    if (lc::ErrCode err = read(kSlotParaSpecs, para, sizeof(lc::ParaSpec)); err != lc::kNoErr)
        return err;
    return read(kSlotTabSpecs, tab, sizeof(lc::TabSpec));
}

lc::ErrCode IsWordBoundary(StoryStorage* storage, std::int32_t position, std::int16_t* flag)
{
    if (storage == nullptr || flag == nullptr)
        return lc::Fail(lc::kErrRefused);
    *flag = 0;
    if (position <= 0) {
        *flag = 1;
        return lc::kNoErr;
    }
    const ComposeServices* compose = nullptr;
    if (lc::ErrCode err = GetServices(&compose); err != lc::kNoErr)
        return err;
    std::uint8_t before = 0;
    if (lc::ErrCode err = ReadChar(storage, position - 1, &before); err != lc::kNoErr)
        return err;
    // The byte kind is tested before the classes because a trail byte can have the value of an
    // ASCII letter, which the table could not tell from a real one.
    const std::int16_t kind = GetDbcsByteKind(storage, position - 1);
    if (kind == lc::kByteTrail) {
        *flag = 1;
        return lc::kNoErr;
    }
    if (kind == lc::kByteLead)
        return lc::kNoErr;
    const std::uint16_t classBefore = compose->charClassFlags(before);
    if ((classBefore & kClassWordChar) != 0 || before == kMarkerChar)
        return lc::kNoErr;
    if ((classBefore & kClassEndsWord) != 0) {
        *flag = 1;
        return lc::kNoErr;
    }
    // Reached when the character before neither belongs to a word nor ends one. At the end of the
    // text nothing follows, so the flag stays 0.
    if (position < static_cast<std::int32_t>(StoryCharCount(storage))) {
        std::uint8_t at = 0;
        if (lc::ErrCode err = ReadChar(storage, position, &at); err != lc::kNoErr)
            return err;
        // The kind test keeps a lead byte whose value the table classes as a word character from
        // counting as one.
        if ((compose->charClassFlags(at) & kClassWordChar) != 0 &&
            GetDbcsByteKind(storage, position) == lc::kByteSingle)
            *flag = 1;
    }
    return lc::kNoErr;
}

std::int16_t GetDbcsByteKind(StoryStorage* storage, std::int32_t position)
{
    if (storage == nullptr || position < 0)
        return lc::kByteSingle;
    const auto count = static_cast<std::int32_t>(StoryCharCount(storage));
    if (position >= count)
        return lc::kByteSingle;
    DbcsCache& c = Cache();
    // Either difference drops the window: the address alone is not enough, since a later storage
    // may be placed where an earlier one was.
    if (c.storyId != storage->storyId || c.storage != storage) {
        ForgetCache(c);
        c.storyId = storage->storyId;
        c.storage = storage;
    }
    // After a failed rebuild start and end are both 0, so the next call comes through here and
    // tries again.
    if (position < c.start || position >= c.end ||
        (c.sliding && position - c.start < kSlidingMargin)) {
        if (!RebuildCache(c, storage, position, count))
            return lc::kByteSingle;
    }
    if (c.script == 0 || c.text == nullptr)
        return lc::kByteSingle;
    return lc::GetDBCSByteKindCP(c.script, c.text, position - c.start);
}

void ResetDbcsCache()
{
    ForgetCache(Cache());
}

// Reads the cache as it stands without rebuilding it, so the answer fits a given position only
// after GetDbcsByteKind was asked about that position.
std::int16_t GetDbcsCacheFont()
{
    return Cache().font;
}

std::int16_t GetDbcsCacheCodePage()
{
    return Cache().script;
}
