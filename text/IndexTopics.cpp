// The topic list of the book index. The list is read element by element with FSReadBytes and
// changed through short locks, so no element stays locked between calls and a failure never
// leaves one locked. The directory is read afresh for every operation that needs a section's
// range: it is two elements for the Korean sections, and reading it keeps nothing cached
// across changes made through other handles of the same list.
#include "text/IndexTopics.h"

#include "text/IndexInternal.h"
#include "text/IndexRefs.h"
#include "text/StoryTextBuffer.h"

#include "foundation/CharClasses.h"
#include "foundation/DoubleByte.h"
#include "foundation/ResourceStrings.h"
#include "foundation/Scripts.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"
#include "store/PageRecords.h"
#include "store/StoreLists.h"
#include "store/StyleRecord.h"
#include "store/services/ComposeServices.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Classes of the character-class table: a space (the class of characters that always end a
// word) and a lower-case letter.
constexpr std::uint16_t kClassBlank = kCharClassSpaceNoWidth;
constexpr std::uint16_t kClassLowerCase = kCharClassLower;

// The six texts of a topic, in the order of its elements: level 1-3, sort 1-3.
constexpr int kTextCount = 6;
// The position in this table is the slot number used all through the code: 0-2 are the levels, 3-5
// their sort strings. InsertTopicAt writes elements in this order and TextSlotOf searches the same
// table, so level 1 sits in the element flagged kTopicHead. Reordering the entries would misread
// stored topics.
constexpr std::uint16_t kElementFlags[kTextCount] = {kTopicHead,  kTopicLevel2, kTopicLevel3,
                                                     kTopicSort1, kTopicSort2,  kTopicSort3};
// A topic unpacked from its elements. An empty text stands for an element that is not stored, so a
// topic with level 1 and one sort string takes two elements, not six.
struct TopicTexts {
    char text[kTextCount][kTopicTextSize] = {};

    const char* Level(int level) const { return text[level]; }
    // The sort string of level n is slot n + 3, so Sort(1) reads slot 4, the one stored under
    // kTopicSort2.
    const char* Sort(int level) const { return text[3 + level]; }
    // The sort key of a level: its sort string when not empty, else its text.
    const char* Key(int level) const { return Sort(level)[0] ? Sort(level) : Level(level); }
};

// The marks a topic carries, kept when the list is rebuilt.
constexpr std::uint16_t kTopicMarks = kTopicAdded | kTopicReferenced | kTopicCapitalised;

// Clears all of `to` before copying, so no bytes of a longer earlier text stay behind in an
// element or a caller's buffer. A null `to` is accepted because ReadTopicAt hands on optional
// buffers. The two texts must not overlap, as the clearing would wipe the source. A text longer
// than kMaxTopicText is cut here without an error, so TakeTexts checks the length first.
void CopyText(char* to, const char* from)
{
    if (!to)
        return;
    std::memset(to, 0, kTopicTextSize);
    if (from)
        std::memcpy(to, from, strnlen(from, kMaxTopicText));
}

lc::ErrCode ReadElements(HSTORELIST list, std::int32_t index, std::int32_t count,
                         INDEXTOPIC* elements)
{
    // Negative values are refused before the unsigned addition, where they would turn into large
    // numbers. In a list of 10 elements, index 8 with count 2 passes (10), and with count 3 (11)
    // fails.
    if (index < 0 || count < 0 ||
        static_cast<std::uint32_t>(index) + static_cast<std::uint32_t>(count) >
            FSGetListElementCount(list))
        return lc::Fail(kErrStoreNoElement);
    return FSReadBytes(list, index, static_cast<std::uint32_t>(count), elements);
}

// Changes element `index` through `change`.
template <typename Change>
lc::ErrCode ChangeElement(HSTORELIST list, std::int32_t index, Change change)
{
    // The change is made on a copy and the whole element is then written back, so `change` runs
    // with nothing locked. INDEXTOPIC has to fit the 64-byte save area of RewriteElementBytes, or
    // every change made this way would fail.
    INDEXTOPIC copy;
    if (lc::ErrCode err = ReadElements(list, index, 1, &copy); err != lc::kNoErr)
        return err;
    change(&copy);
    return RewriteElementBytes(list, index, 0, &copy, sizeof copy);
}

// The section counts of the directory (slot s of the vector is section s).
lc::ErrCode ReadDirectory(HSTORELIST list, std::vector<std::uint16_t>* counts)
{
    // Slot 0 belongs to no section: it holds the number of directory elements. Adding the slots up
    // from 0 therefore gives element indexes straight away, which SectionBounds relies on.
    counts->clear();
    if (FSGetListElementCount(list) == 0)
        return lc::Fail(kErrTopicListMalformed);
    INDEXTOPIC first;
    if (lc::ErrCode err = ReadElements(list, 0, 1, &first); err != lc::kNoErr)
        return err;
    // The number comes out of the list itself, so it is checked against the list's real size
    // before it sizes the vector and the read below.
    const std::int32_t elements = first.counts[0];
    if ((first.flags & kTopicDirectory) == 0 || elements < 1 ||
        static_cast<std::uint32_t>(elements) > FSGetListElementCount(list))
        return lc::Fail(kErrTopicListMalformed);
    std::vector<INDEXTOPIC> directory(static_cast<std::size_t>(elements));
    if (lc::ErrCode err = ReadElements(list, 0, elements, directory.data()); err != lc::kNoErr)
        return err;
    counts->reserve(directory.size() * kSectionsPerDirectory);
    for (const INDEXTOPIC& e : directory) {
        // A directory that claims more elements than it has would run into the topics, whose text
        // would then be taken for section counts.
        if ((e.flags & kTopicDirectory) == 0)
            return lc::Fail(kErrTopicListMalformed);
        for (const std::uint16_t count : e.counts)
            counts->push_back(count);
    }
    return lc::kNoErr;
}

lc::ErrCode DirectoryElements(HSTORELIST list, std::int32_t* elements)
{
    // Reads and checks the complete directory though one number is wanted, so a caller that gets
    // an answer also knows that all directory elements carry their flag.
    std::vector<std::uint16_t> counts;
    if (lc::ErrCode err = ReadDirectory(list, &counts); err != lc::kNoErr)
        return err;
    *elements = counts[0];
    return lc::kNoErr;
}

// The elements of topic `*index` (a continuation steps back to its head): the head's index in
// *index, the elements in elements[0 .. *count).
lc::ErrCode ReadTopicElements(HSTORELIST list, std::int32_t* index, INDEXTOPIC* elements,
                              std::int16_t* count)
{
    // Works on a copy of the index, so *index is still the caller's value after a failure.
    std::int32_t at = *index;
    INDEXTOPIC e;
    if (lc::ErrCode err = ReadElements(list, at, 1, &e); err != lc::kNoErr)
        return err;
    // A continuation lies at most kMaxTopicElements - 1 elements behind its head, so a longer walk
    // means a damaged list. The walk also stops at the directory and at element 0.
    for (int steps = 0; (e.flags & kTopicHead) == 0; ++steps) {
        if ((e.flags & kTopicDirectory) != 0 || steps == kMaxTopicElements - 1 || at == 0)
            return lc::Fail(kErrTopicListMalformed);
        --at;
        if (lc::ErrCode err = ReadElements(list, at, 1, &e); err != lc::kNoErr)
            return err;
    }
    // The element asked for must be one of the topic's: a head whose count falls short of it
    // leaves continuations that belong to no topic.
    const std::uint16_t n = e.topic.count;
    // Example for the range test: asked for element 12, the walk back finds a head at 10. With
    // count 3 the topic covers 10-12 and is accepted; with count 2 it ends at 11, 10 + 2 <= 12
    // holds, and the list is reported malformed.
    if ((e.flags & kTopicDirectory) != 0 || n < 1 || n > kMaxTopicElements || at + n <= *index ||
        static_cast<std::uint32_t>(at) + n > FSGetListElementCount(list))
        return lc::Fail(kErrTopicListMalformed);
    if (lc::ErrCode err = ReadElements(list, at, n, elements); err != lc::kNoErr)
        return err;
    // The elements after the head must be continuations and not a further head. Callers use the
    // result of TextSlotOf as an array index without testing it for -1, so they depend on this
    // check.
    for (std::uint16_t k = 1; k < n; ++k)
        if ((elements[k].flags & kTopicContinuations) == 0 ||
            (elements[k].flags & (kTopicHead | kTopicDirectory)) != 0)
            return lc::Fail(kErrTopicListMalformed);
    *index = at;
    *count = static_cast<std::int16_t>(n);
    return lc::kNoErr;
}

// Which of the six texts a topic element holds.
int TextSlotOf(const INDEXTOPIC& e)
{
    // The first matching flag decides, and marks such as kTopicAdded do not disturb the search
    // because they are not in the table.
    for (int slot = 0; slot < kTextCount; ++slot)
        if ((e.flags & kElementFlags[slot]) != 0)
            return slot;
    return -1;
}

// Reads a topic from any of its elements; *index is moved to the head. `count` and `topicId` may
// be null. The id answered is that of the head's record, the one that work items refer to.
lc::ErrCode ReadTopicTexts(HSTORELIST list, std::int32_t* index, TopicTexts* texts,
                           std::int16_t* count, std::int32_t* topicId)
{
    INDEXTOPIC elements[kMaxTopicElements];
    std::int16_t n = 0;
    if (lc::ErrCode err = ReadTopicElements(list, index, elements, &n); err != lc::kNoErr)
        return err;
    *texts = TopicTexts{};
    for (std::int16_t k = 0; k < n; ++k)
        CopyText(texts->text[TextSlotOf(elements[k])], elements[k].topic.text);
    if (count)
        *count = n;
    if (topicId)
        *topicId = elements[0].id;
    return lc::kNoErr;
}

int CompareText(const char* a, const char* b)
{
    return CompareNamesUpTo(a, b, kTopicTextSize);
}

// The order of the topic list (see the header).
int CompareTopics(const TopicTexts& a, const TopicTexts& b)
{
    // Level by level, the key decides before the visible text. A topic "3D" sorted as "Three" and
    // a plain topic "Three" have the same key at level 1, so their texts separate them.
    for (int level = 0; level < 3; ++level) {
        if (int c = CompareText(a.Key(level), b.Key(level)); c != 0)
            return c;
        if (int c = CompareText(a.Level(level), b.Level(level)); c != 0)
            return c;
    }
    // Reached when all keys and texts are equal. It separates a topic without a sort string from
    // one whose sort string repeats its text: for "Apple" the first bytes are 0 and 65, the
    // difference is -65, and the topic without one comes first. Bytes from 0x80 up count as
    // negative, so 0xB0 (-80) sorts before an empty string. The binary search needs this exact
    // order in every list it reads.
    for (int level = 0; level < 3; ++level) {
        const int c = static_cast<signed char>(a.Sort(level)[0]) -
                      static_cast<signed char>(b.Sort(level)[0]);
        if (c != 0)
            return c;
    }
    return 0;
}

lc::ErrCode SectionBounds(const std::vector<std::uint16_t>& counts, std::int16_t section,
                          std::int32_t* first, std::int32_t* end)
{
    // Section 0 is allowed and yields the directory's own range. With counts 1, 5, 3 section 1
    // covers elements 1 to 5 and section 2 elements 6 to 8; `end` is one past the last.
    if (section < 0 || static_cast<std::size_t>(section) >= counts.size())
        return lc::Fail(kErrTopicListMalformed);
    std::int32_t start = 0;
    for (std::int16_t s = 0; s < section; ++s)
        start += counts[static_cast<std::size_t>(s)];
    *first = start;
    *end = start + counts[static_cast<std::size_t>(section)];
    return lc::kNoErr;
}

// Answer lets AddTopic reuse an equal topic. InsertAfter lets RenumberTopicList keep equal topics
// apart, each under its own id.
enum class OnEqual { Answer, InsertAfter };

// Where `texts` belongs in `section`: *place the insertion point, or *found the head of an
// equal topic (answered only with OnEqual::Answer; -1 otherwise).
lc::ErrCode FindTopicPlace(HSTORELIST list, const TopicTexts& texts, std::int16_t section,
                           OnEqual onEqual, std::int32_t* place, std::int32_t* found)
{
    *place = -1;
    *found = -1;
    std::int32_t first = 0;
    std::int32_t end = 0;
    if (lc::ErrCode err = SectionRange(list, section, &first, &end); err != lc::kNoErr)
        return err;
    // Section 0 is the directory, where no topic may be placed.
    if (section == 0 || static_cast<std::uint32_t>(end) > FSGetListElementCount(list))
        return lc::Fail(kErrTopicListMalformed);
    // The search runs over elements, not topics, so a probe can land inside a topic. With topics
    // at 10-12 and 13, the first probe is 11 and steps back to 10. If the new topic sorts later,
    // `lo` becomes 10 + 3 = 13; if it sorts earlier, `hi` becomes 9 and the search ends with place
    // 10.
    std::int32_t lo = first;
    std::int32_t hi = end - 1;
    TopicTexts probe;
    while (lo <= hi) {
        std::int32_t mid = lo + (hi - lo) / 2;
        std::int16_t count = 0;
        if (lc::ErrCode err = ReadTopicTexts(list, &mid, &probe, &count, nullptr);
            err != lc::kNoErr)
            return err;
        // Stepping back to the head left the section, so the section begins with a continuation
        // and its count cannot be right.
        if (mid < first)
            return lc::Fail(kErrTopicListMalformed);
        int c = CompareTopics(texts, probe);
        if (c == 0 && onEqual == OnEqual::Answer) {
            *found = mid;
            return lc::kNoErr;
        }
        // With InsertAfter an equal topic counts as smaller than the new one, so the search goes
        // on behind it, past any further equal ones.
        if (c == 0)
            c = 1;
        // Both branches shrink the range. ReadTopicElements makes sure that the topic reaches past
        // the probed element, so `lo` moves beyond the probe even after `mid` has stepped back.
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + count;
    }
    *place = lo;
    return lc::kNoErr;
}

// Inserts the topic's elements at `place` in one operation and raises its section's count.
// The head gets `headFlags` (kTopicHead added) and the record id `id` (0: a fresh one).
lc::ErrCode InsertTopicAt(HSTORELIST list, const TopicTexts& texts, std::int16_t section,
                          std::int32_t place, std::uint16_t headFlags, std::int32_t id,
                          std::int32_t* topicId)
{
    INDEXTOPIC elements[kMaxTopicElements] = {};
    std::uint16_t count = 0;
    // Slot 0 is written whatever it holds, since a topic needs a head; other empty texts get no
    // element. CheckTopic has to have refused an empty level 1 before this point.
    for (int slot = 0; slot < kTextCount; ++slot) {
        if (slot > 0 && texts.text[slot][0] == 0)
            continue;
        INDEXTOPIC& e = elements[count++];
        e.flags = kElementFlags[slot];
        CopyText(e.topic.text, texts.text[slot]);
    }
    // The count is known once all texts have been placed, so it is filled in by a second pass.
    // Continuations carry the count and section too.
    for (std::uint16_t k = 0; k < count; ++k) {
        elements[k].topic.count = count;
        elements[k].topic.section = static_cast<std::uint16_t>(section);
    }
    // Replaces the flags set in the loop, so the caller's marks go onto the head alone. The ids of
    // the continuations stay 0 from the initialisation.
    elements[0].flags = static_cast<std::uint16_t>(headFlags | kTopicHead);
    elements[0].id = id;
    if (lc::ErrCode err = FSInsertBytes(list, place, count, 0, elements); err != lc::kNoErr)
        return err;
    // Elements and section count have to agree, because the start of every later section is a sum
    // of counts. If the count cannot be raised, for instance past 65535, the elements inserted
    // above are deleted again.
    if (lc::ErrCode err = AddToSectionCount(list, section, count); err != lc::kNoErr) {
        lc::IgnoreCode(FSChangeElements(list, 1, place, count, 0, 0),
                       "the insertion is taken back; the count's failure is the answer");
        return err;
    }
    *topicId = FSIdAtIndex(list, place);
    return lc::kNoErr;
}

// Checks and classifies a topic whose texts are final; *section its section.
lc::ErrCode CheckTopic(const TopicTexts& texts, std::int16_t* section)
{
    // Level 1 is required, and level 3 needs a level 2. Sort strings are not tested, so one may
    // stand beside an empty level.
    if (texts.Level(0)[0] == 0 || (texts.Level(2)[0] != 0 && texts.Level(1)[0] == 0))
        return lc::Fail(kErrTopicRefused);
    // The section follows the sort key: a topic "3D" with sort string "Three" is classified by
    // "Three", in agreement with CompareTopics, which looks at the key first.
    return ClassifyTopic(texts.Key(0), section);
}

// The texts given to AddTopic, each refused when it does not fit an element.
lc::ErrCode TakeTexts(const char* const given[kTextCount], TopicTexts* texts)
{
    // A null text counts as empty. Longer texts are refused here because CopyText would shorten
    // them, and two different topics could then become equal.
    for (int slot = 0; slot < kTextCount; ++slot) {
        const char* text = given[slot] ? given[slot] : "";
        if (std::strlen(text) > kMaxTopicText)
            return lc::Fail(kErrTopicRefused);
        CopyText(texts->text[slot], text);
    }
    return lc::kNoErr;
}

// A resource table of the classifier, loaded for one classification.
class SectionTable {
public:
    // A table that cannot be loaded leaves m_bytes null and the object usable: At answers 0 for
    // every entry and the classification goes on without it.
    explicit SectionTable(std::uint16_t id)
    {
        const void* data = nullptr;
        if (lc::LoadResData(kSectionTableType, id, &m_handle, &data) == lc::kNoErr) {
            m_bytes = static_cast<const std::uint8_t*>(data);
            m_size = lc::GetResDataSize(kSectionTableType, id);
        }
    }
    ~SectionTable() { lc::IgnoreCode(lc::FreeResData(m_handle), "always succeeds"); }
    // Copying is ruled out because both objects would release the same resource handle.
    SectionTable(const SectionTable&) = delete;
    SectionTable& operator=(const SectionTable&) = delete;

    // Entry `at`; 0 (no section) past the table or without it.
    [[nodiscard]] std::uint16_t At(std::int32_t at) const
    {
        return m_bytes && at >= 0 && static_cast<std::uint32_t>(at) < m_size ? m_bytes[at] : 0;
    }

private:
    std::uint32_t m_handle = 0;
    const std::uint8_t* m_bytes = nullptr;
    std::uint32_t m_size = 0;
};

// The first syllables of the fourteen initial consonants in code page 949.
constexpr std::uint16_t kHangulSectionStarts[14] = {0xB0A1, 0xB3AA, 0xB4D9, 0xB6F3, 0xB8B6,
                                                    0xB9D9, 0xBBE7, 0xBEC6, 0xC0DA, 0xC2F7,
                                                    0xC4AB, 0xC5B8, 0xC6C4, 0xC7CF};

// The section of the initial consonant of each Hangul syllable block of Unicode (the 19
// initials in their order): the doubled consonants share the section of the simple one.
constexpr std::uint16_t kInitialSections[19] = {28, 28, 29, 30, 30, 31, 32, 33, 33, 34,
                                                34, 35, 36, 36, 37, 38, 39, 40, 41};

// The code table above covers the syllables of the older national set, whose codes follow the
// syllables' order. Code page 949 adds the other 8,822 syllables at codes outside that order
// (leads 0x81-0xC6 with trails below 0xA1); such a syllable is placed by its initial, found
// from its Unicode value. 0 for a code that is no syllable.
std::uint16_t ExtendedHangulSection(std::uint16_t code)
{
    // Lead byte first, as the code page stores the character.
    const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    std::string utf8;
    // The syllables from U+AC00 to U+D7A3 take three bytes in UTF-8, so any other length means the
    // code is no syllable.
    if (lc::CodePageToUtf8(std::string_view(bytes, 2), 949, &utf8) != lc::kNoErr ||
        utf8.size() != 3)
        return 0;
    const auto* u = reinterpret_cast<const std::uint8_t*>(utf8.data());
    // Puts the value together from 4, 6 and 6 bits: EA B0 80 gives A, 30 and 00, which is U+AC00.
    const std::uint32_t cp = (u[0] & 0x0Fu) << 12 | (u[1] & 0x3Fu) << 6 | (u[2] & 0x3Fu);
    constexpr std::uint32_t kFirstSyllable = 0xAC00;
    constexpr std::uint32_t kSyllablesPerInitial = 21 * 28;
    // There are 19 initials with 588 syllables each, 11,172 in all. The upper limit also keeps the
    // index into kInitialSections below 19.
    if (cp < kFirstSyllable || cp >= kFirstSyllable + 19 * kSyllablesPerInitial)
        return 0;
    // U+B098 lies 1176 above the first syllable, and 1176 / 588 = 2, which is section 29.
    return kInitialSections[(cp - kFirstSyllable) / kSyllablesPerInitial];
}

// Answers section 1 for a double-byte character that has no place of its own, and for every one in
// a script other than Japanese or Korean. Such a character therefore ends the search in
// ClassifyTopic.
std::uint16_t DoubleByteSection(std::int16_t script, std::uint16_t code, const SectionTable& bytes,
                                const SectionTable& kana)
{
    if (script == lc::kScriptJapanese) {
        // Hiragana and katakana share one table: the offsets put hiragana at entries 15 to 97 and
        // katakana at 112 to 198.
        if (code >= 0x829F && code <= 0x82F1)
            return kana.At(code - 0x8290);
        if (code >= 0x8340 && code <= 0x8396)
            return kana.At(code - 0x82D0);
        // Full-width letters are mapped onto the entries of the plain ones, so both land in one
        // section: 0x8260 - 0x821F is 0x41, "A". The small letters below have another offset:
        // 0x8281 - 0x8220 is 0x61, "a".
        if (code >= 0x8260 && code <= 0x8279)
            return bytes.At(code - 0x821F);
        if (code >= 0x8281 && code <= 0x829A)
            return bytes.At(code - 0x8220);
        return 1;
    }
    if (script == lc::kScriptKorean) {
        if (code >= 0xB0A1 && code <= 0xC8FE && (code & 0xFF) >= 0xA1) {
            // Looks from the last start downwards for the one at or below the code. 0xB5A1 lies
            // between 0xB4D9 and 0xB6F3, so i ends at 3 and the section is kFirstHangulSection +
            // 2. The lower limit tested above equals the first start, so i cannot fall below 1.
            int i = 14;
            while (code < kHangulSectionStarts[i - 1])
                --i;
            return static_cast<std::uint16_t>(kFirstHangulSection - 1 + i);
        }
        // The full-width letters again: 0xA3C1 - 0xA380 is 0x41 and 0xA3E1 - 0xA380 is 0x61, so
        // one offset serves capitals and small letters.
        if ((code >= 0xA3C1 && code <= 0xA3DA) || (code >= 0xA3E1 && code <= 0xA3FA))
            return bytes.At(code - 0xA380);
        // Comes after the two ranges above, so the conversion through Unicode is spent on the
        // remaining codes alone.
        if (const std::uint16_t section = ExtendedHangulSection(code); section != 0)
            return section;
    }
    return 1;
}

bool IsTopicBlank(const ComposeServices& compose, std::uint8_t c)
{
    return c == ' ' || c == 25 || c == 26 || c == 27 ||
           (compose.charClassFlags(c) & kClassBlank) != 0;
}

// The topic a work item names; 0 and false for an element that names none.
bool ItemTopic(const INDEXITEM* item, std::int32_t* topicId)
{
    if (!item)
        return false;
    // Directory and section header elements are turned away before the reference fields are looked
    // at. *topicId is left untouched whenever the answer is false.
    if ((item->flags & (kItemDirectory | kItemSectionHeader)) != 0)
        return false;
    if ((item->flags & kItemPageRef) != 0) {
        *topicId = item->page.topicId;
        return true;
    }
    if ((item->flags & kItemXref) != 0) {
        *topicId = item->xref.topicId;
        return true;
    }
    return false;
}

// The elements of the topic that work item `item` names (its head at *index); *named false,
// and kNoErr, for an item that names none.
lc::ErrCode ReadItemTopic(HSTORELIST list, const INDEXITEM* item, bool* named, std::int32_t* index,
                          INDEXTOPIC* elements, std::int16_t* count)
{
    // An item that names no topic is no error: the caller has to test *named before using *index,
    // `elements` or *count, which are not set then. An id that the list does not hold fails with
    // kErrStoreNoId.
    std::int32_t topicId = -1;
    *named = ItemTopic(item, &topicId);
    if (!*named)
        return lc::kNoErr;
    *index = FSIndexOfId(list, topicId);
    if (*index < 0)
        return lc::Fail(kErrStoreNoId);
    return ReadTopicElements(list, index, elements, count);
}

// Walks the work list's items, calling `visit(index, item)` for each; a visit may change the
// item's flags through *item, and the change is written back.
template <typename Visit>
lc::ErrCode ForEachWorkItem(HSTORELIST workList, Visit visit)
{
    // The number of items is taken once, so a visit must not insert or delete work items.
    const auto n = static_cast<std::int32_t>(FSGetListElementCount(workList));
    for (std::int32_t i = 0; i < n; ++i) {
        INDEXITEM item;
        if (lc::ErrCode err = FSReadBytes(workList, i, 1, &item); err != lc::kNoErr)
            return err;
        // Changes are noticed by the flags alone; anything else a visit alters in *item is dropped
        // with the copy.
        const std::uint16_t before = item.flags;
        if (lc::ErrCode err = visit(&item); err != lc::kNoErr)
            return err;
        if (item.flags == before)
            continue;
        // The flags are written as two little-endian bytes at offset 0, so they have to remain the
        // first field of INDEXITEM. When a visit fails, its item is not written back, while the
        // items before it keep their new flags.
        std::uint8_t flags[2];
        lc::StoreLE16(flags, item.flags);
        if (lc::ErrCode err = RewriteElementBytes(workList, i, 0, flags, sizeof flags);
            err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

bool IsLiveItem(const INDEXITEM& item)
{
    return (item.flags & (kItemDirectory | kItemSectionHeader | kItemRemoved)) == 0 &&
           (item.flags & (kItemPageRef | kItemXref)) != 0;
}

}  // namespace

lc::ErrCode CountIndexSections(std::int16_t* count)
{
    if (!count)
        return lc::Fail(lc::kErrRefused);
    *count = 0;
    std::int16_t n = 0;
    // OpenTopicList sizes the directory by this number, so a missing or non-positive one is
    // refused here.
    if (lc::GetResNumber(0, kTopicSectionCountString, &n) != lc::kNoErr || n < 1 || n > 32000)
        return lc::Fail(lc::kErrRefused);
    *count = n;
    return lc::kNoErr;
}

lc::ErrCode OpenTopicList(HSTORE store, std::int16_t* listId, HSTORELIST* list)
{
    if (!listId || !list)
        return lc::Fail(lc::kErrRefused);
    *list = 0;
    // An id of -1 asks for a new list; any other id must open as a list of the topic type, and a
    // list of another type is closed again before the refusal.
    if (*listId != -1) {
        if (lc::ErrCode err = OpenStoreList(store, *listId, 1, list); err != lc::kNoErr)
            return err;
        if (FSGetListType(*list) != kIndexTopicType) {
            lc::IgnoreCode(CloseStoreList(list), "the list is refused");
            return lc::Fail(kErrStoreWrongType);
        }
        return lc::kNoErr;
    }
    std::int16_t sections = 0;
    if (lc::ErrCode err = CountIndexSections(&sections); err != lc::kNoErr)
        return err;
    // Slot 0 is taken by the directory size, so n sections need n + 1 slots. When n equals
    // kSectionsPerDirectory the last section no longer fits the first element, and the division
    // gives 1 + 1 = 2.
    const std::int32_t elements = sections / kSectionsPerDirectory + 1;
    std::vector<INDEXTOPIC> directory(static_cast<std::size_t>(elements));
    for (INDEXTOPIC& e : directory)
        e.flags = kTopicDirectory;
    directory[0].counts[0] = static_cast<std::uint16_t>(elements);
    // The new id is kept here until the directory is in the list. After a failure *listId is still
    // -1 and the half-made list has been deleted.
    std::int16_t id = -1;
    if (lc::ErrCode err = NewStoreList(store, kIndexTopicType, &id); err != lc::kNoErr)
        return err;
    lc::ErrCode err = OpenStoreList(store, id, 1, list);
    if (err == lc::kNoErr)
        err = FSInsertBytes(*list, -2, static_cast<std::uint32_t>(elements), 0, directory.data());
    if (err != lc::kNoErr) {
        lc::IgnoreCode(CloseStoreList(list), "the new list is deleted");
        lc::IgnoreCode(DeleteStoreList(store, &id), "the creation's failure is the answer");
        return err;
    }
    *listId = id;
    return lc::kNoErr;
}

lc::ErrCode ClassifyTopic(const char* text, std::int16_t* section)
{
    if (!section)
        return lc::Fail(lc::kErrRefused);
    *section = 0;
    if (!text)
        return lc::Fail(kErrTopicRefused);
    // Both tables are held for this one call and released by their destructors on every way out.
    const SectionTable bytes(kByteSectionTable);
    const SectionTable kana(kKanaSectionTable);
    const std::int16_t script = lc::GetCurCodePage();
    std::uint16_t found = 0;
    const auto* p = reinterpret_cast<const std::uint8_t*>(text);
    // Characters whose entry is 0 are passed over, so the first character that has a section
    // decides.
    for (std::size_t i = 0; p[i] != 0 && i < kTopicTextSize && found == 0;) {
        if (!lc::IsLeadByteOfScript(script, p[i])) {
            found = bytes.At(p[i]);
            ++i;
            continue;
        }
        // A lead byte at the end of the text has no second half; stopping here keeps the scan from
        // stepping over the terminator.
        if (p[i + 1] == 0)
            break;
        const auto code = static_cast<std::uint16_t>(p[i] << 8 | p[i + 1]);
        found = DoubleByteSection(script, code, bytes, kana);
        i += 2;
    }
    // Values from 128 up are not sections but point into a further table: 130 stands for its entry
    // 2.
    if (found >= 128)
        found = SectionTable(kHighSectionTable).At(found - 128);
    // Also the outcome for an empty text, for one made up of passed-over characters, and when the
    // table needed could not be loaded.
    if (found == 0)
        return lc::Fail(kErrTopicRefused);
    *section = static_cast<std::int16_t>(found);
    return lc::kNoErr;
}

lc::ErrCode TrimTopicText(char* text)
{
    if (!text)
        return lc::kNoErr;
    const ComposeServices* compose = nullptr;
    if (lc::ErrCode err = GetServices(&compose); err != lc::kNoErr)
        return err;
    const std::int16_t script = lc::GetFontCodePage(-1);
    const std::uint16_t fullSpace = lc::HalfToFullWidth(script, ' ');
    const auto* p = reinterpret_cast<const std::uint8_t*>(text);
    const std::size_t length = std::strlen(text);
    // These starting values make a text without any non-blank character end with start >= end, an
    // empty text included.
    std::size_t start = length;   // the first character that is no blank
    std::size_t end = 0;          // one past the last
    for (std::size_t i = 0; i < length;) {
        // The scan runs forward over the whole text because a trail byte can be told from a single
        // byte only by what precedes it. A lead byte at the very end counts as a single character.
        const bool lead = lc::IsLeadByteOfScript(script, p[i]) && i + 1 < length;
        const std::size_t next = i + (lead ? 2 : 1);
        // Among double-byte characters only the full-width space is blank, and a script without
        // one, where the value is 0, has no double-byte blank.
        const bool blank = lead ? fullSpace != 0 && (p[i] << 8 | p[i + 1]) == fullSpace
                                : IsTopicBlank(*compose, p[i]);
        if (!blank) {
            start = std::min(start, i);
            end = next;
        }
        i = next;
    }
    if (start >= end) {
        text[0] = 0;
        return lc::kNoErr;
    }
    // Blanks inside the text stay. "  New York " has start 2 and end 10, so 8 bytes move to the
    // front. The two areas may overlap, hence memmove.
    std::memmove(text, text + start, end - start);
    text[end - start] = 0;
    return lc::kNoErr;
}

lc::ErrCode AddTopic(HSTORELIST list, char* level1, char* level2, char* level3, const char* sort1,
                     const char* sort2, const char* sort3, std::int32_t* index,
                     std::int32_t* topicId)
{
    if (index)
        *index = -1;
    if (topicId)
        *topicId = -1;
    // The levels are trimmed in the caller's own buffers, so the caller sees the trimmed texts
    // afterwards, even when the topic is refused later. The sort strings are taken as they are.
    for (char* level : {level1, level2, level3})
        if (lc::ErrCode err = TrimTopicText(level); err != lc::kNoErr)
            return err;
    const char* const given[kTextCount] = {level1, level2, level3, sort1, sort2, sort3};
    TopicTexts texts;
    if (lc::ErrCode err = TakeTexts(given, &texts); err != lc::kNoErr)
        return err;
    std::int16_t section = 0;
    if (lc::ErrCode err = CheckTopic(texts, &section); err != lc::kNoErr)
        return err;
    std::int32_t place = -1;
    std::int32_t found = -1;
    if (lc::ErrCode err = FindTopicPlace(list, texts, section, OnEqual::Answer, &place, &found);
        err != lc::kNoErr)
        return err;
    std::int32_t id = -1;
    // An equal topic is reused with its id and its marks unchanged, so it does not become
    // kTopicAdded. A new one gets that mark, by which RemoveMarkedTopics can take it out again.
    if (found >= 0) {
        id = FSIdAtIndex(list, found);
        place = found;
    } else if (lc::ErrCode err = InsertTopicAt(list, texts, section, place, kTopicAdded, 0, &id);
               err != lc::kNoErr) {
        return err;
    }
    if (index)
        *index = place;
    if (topicId)
        *topicId = id;
    return lc::kNoErr;
}

lc::ErrCode ReadTopicAt(HSTORELIST list, std::int16_t expand, std::int32_t* index,
                        std::int32_t* topicId, std::int16_t* count, char* level1, char* level2,
                        char* level3, char* sort1, char* sort2, char* sort3)
{
    char* const buffers[kTextCount] = {level1, level2, level3, sort1, sort2, sort3};
    // Cleared before anything can fail, so a caller that shows the texts after an error sees empty
    // ones. Each buffer given must hold kTopicTextSize bytes.
    for (char* buffer : buffers)
        if (buffer)
            std::memset(buffer, 0, kTopicTextSize);
    if (!index)
        return lc::Fail(lc::kErrRefused);
    TopicTexts texts;
    if (lc::ErrCode err = ReadTopicTexts(list, index, &texts, count, topicId); err != lc::kNoErr)
        return err;
    for (int slot = 0; slot < kTextCount; ++slot) {
        const char* text = texts.text[slot];
        // With `expand` an empty sort string is answered as the text of its level. Such a result
        // must not be stored again: CompareTopics treats a sort string that repeats the text as
        // different from none.
        if (expand && slot >= 3 && text[0] == 0)
            text = texts.Level(slot - 3);
        CopyText(buffers[slot], text);
    }
    return lc::kNoErr;
}

lc::ErrCode ReadTopic(HSTORELIST list, std::int32_t topicId, char* level1, char* level2,
                      char* level3, char* sort1, char* sort2, char* sort3)
{
    std::int32_t index = FSIndexOfId(list, topicId);
    // The buffers are cleared here as well, because ReadTopicAt, which does it otherwise, is not
    // reached for an unknown id.
    if (index < 0) {
        for (char* buffer : {level1, level2, level3, sort1, sort2, sort3})
            if (buffer)
                std::memset(buffer, 0, kTopicTextSize);
        return lc::Fail(kErrStoreNoId);
    }
    return ReadTopicAt(list, 0, &index, nullptr, nullptr, level1, level2, level3, sort1, sort2,
                       sort3);
}

lc::ErrCode SectionRange(HSTORELIST list, std::int16_t section, std::int32_t* first,
                         std::int32_t* end)
{
    if (!first || !end)
        return lc::Fail(lc::kErrRefused);
    *first = -1;
    *end = -1;
    // The range runs from *first up to but not including *end, so an empty section has both equal.
    // Both stay -1 after a failure.
    std::vector<std::uint16_t> counts;
    if (lc::ErrCode err = ReadDirectory(list, &counts); err != lc::kNoErr)
        return err;
    std::int32_t start = 0;
    std::int32_t stop = 0;
    if (lc::ErrCode err = SectionBounds(counts, section, &start, &stop); err != lc::kNoErr)
        return err;
    *first = start;
    *end = stop;
    return lc::kNoErr;
}

lc::ErrCode AddToSectionCount(HSTORELIST list, std::int16_t section, std::int32_t delta)
{
    std::vector<std::uint16_t> counts;
    if (lc::ErrCode err = ReadDirectory(list, &counts); err != lc::kNoErr)
        return err;
    // Slot 0 is refused because it holds the size of the directory; changing it would shift every
    // section.
    if (section <= 0 || static_cast<std::size_t>(section) >= counts.size())
        return lc::Fail(kErrTopicListMalformed);
    // Added up in 32 bits and checked before narrowing: 65535 + 1 would otherwise be stored as 0,
    // and 2 - 3 as 65535.
    const std::int32_t count = counts[static_cast<std::size_t>(section)] + delta;
    if (count < 0 || count > 0xFFFF)
        return lc::Fail(kErrTopicListMalformed);
    // The slot is found by division: the quotient is the directory element, the remainder the
    // count within it.
    return ChangeElement(list, section / kSectionsPerDirectory, [&](INDEXTOPIC* e) {
        e->counts[section % kSectionsPerDirectory] = static_cast<std::uint16_t>(count);
    });
}

lc::ErrCode MarkTopicReferenced(HSTORELIST list, std::int32_t index)
{
    INDEXTOPIC e;
    if (lc::ErrCode err = ReadElements(list, index, 1, &e); err != lc::kNoErr)
        return err;
    // The index must be that of the head; a continuation is refused, not stepped back from, since
    // the mark is looked for on heads.
    if ((e.flags & kTopicHead) == 0 || (e.flags & kTopicDirectory) != 0)
        return lc::Fail(kErrTopicListMalformed);
    // Returning early leaves an already marked list unwritten, so it is not reported as changed.
    if ((e.flags & kTopicReferenced) != 0)
        return lc::kNoErr;
    return ChangeElement(list, index, [](INDEXTOPIC* t) { t->flags |= kTopicReferenced; });
}

namespace {

// Walks the topics head by head from the first one after the directory. `visit(index, head)`
// answers a code and sets *next to the index where the walk goes on (after the topic, or the
// same index once the topic was removed).
template <typename Visit>
lc::ErrCode ForEachTopic(HSTORELIST list, Visit visit)
{
    std::int32_t index = 0;
    if (lc::ErrCode err = DirectoryElements(list, &index); err != lc::kNoErr)
        return err;
    // The size is asked for on every pass because a visit may have removed elements.
    while (static_cast<std::uint32_t>(index) < FSGetListElementCount(list)) {
        INDEXTOPIC head;
        if (lc::ErrCode err = ReadElements(list, index, 1, &head); err != lc::kNoErr)
            return err;
        if ((head.flags & kTopicHead) == 0 || (head.flags & kTopicDirectory) != 0 ||
            head.topic.count < 1 || head.topic.count > kMaxTopicElements)
            return lc::Fail(kErrTopicListMalformed);
        // The default for visits that leave the topic in place. A visit that deletes it sets *next
        // back to `index`, where the following topic now stands.
        std::int32_t next = index + head.topic.count;
        if (lc::ErrCode err = visit(index, head, &next); err != lc::kNoErr)
            return err;
        index = next;
    }
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode ClearTopicMarks(HSTORELIST list, std::int16_t clearAdded, std::int16_t clearReferenced)
{
    // Both marks are cleared in one write per topic. With neither asked for the mask is 0 and the
    // walk changes nothing.
    const auto clear = static_cast<std::uint16_t>((clearAdded ? kTopicAdded : 0) |
                                                  (clearReferenced ? kTopicReferenced : 0));
    return ForEachTopic(list, [&](std::int32_t index, const INDEXTOPIC& head, std::int32_t*) {
        if ((head.flags & clear) == 0)
            return lc::kNoErr;
        return ChangeElement(list, index, [&](INDEXTOPIC* e) {
            e->flags = static_cast<std::uint16_t>(e->flags & ~clear);
        });
    });
}

lc::ErrCode RemoveMarkedTopics(HSTORELIST list, std::int16_t removeAdded,
                               std::int16_t removeUnreferenced)
{
    return ForEachTopic(list, [&](std::int32_t index, const INDEXTOPIC& head, std::int32_t* next) {
        // Either reason is enough, so an added topic goes even when it is referenced. Before
        // removing unreferenced topics the ones in use must have been marked with
        // MarkTopicReferenced, or they are deleted too.
        const bool remove = (removeAdded && (head.flags & kTopicAdded) != 0) ||
                            (removeUnreferenced && (head.flags & kTopicReferenced) == 0);
        if (!remove)
            return lc::kNoErr;
        const auto section = static_cast<std::int16_t>(head.topic.section);
        const std::int32_t count = head.topic.count;
        // Tested before the count is touched, so that a topic reaching past the end of the list
        // leaves the directory unchanged.
        if (static_cast<std::uint32_t>(index + count) > FSGetListElementCount(list))
            return lc::Fail(kErrTopicListMalformed);
        // The count is lowered first because that step can be undone: should the delete fail, the
        // same number is added back, whereas deleted elements could not be restored here.
        if (lc::ErrCode err = AddToSectionCount(list, section, -count); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = FSChangeElements(list, 1, index, static_cast<std::uint32_t>(count),
                                               0, 0);
            err != lc::kNoErr) {
            lc::IgnoreCode(AddToSectionCount(list, section, count),
                           "the count is put back; the delete's failure is the answer");
            return err;
        }
        *next = index;
        return lc::kNoErr;
    });
}

std::int16_t TopicListIsEmpty(HSTORELIST list)
{
    std::int32_t directory = 0;
    // A list whose directory cannot be read counts as empty, so an answer of 1 does not prove that
    // the list is well formed.
    if (DirectoryElements(list, &directory) != lc::kNoErr)
        return 1;
    return FSGetListElementCount(list) <= static_cast<std::uint32_t>(directory) ? 1 : 0;
}

lc::ErrCode CopyTopic(HSTORELIST from, std::int32_t topicId, HSTORELIST to, std::int32_t* newId)
{
    if (newId)
        *newId = -1;
    TopicTexts t;
    char* b[kTextCount] = {t.text[0], t.text[1], t.text[2], t.text[3], t.text[4], t.text[5]};
    if (lc::ErrCode err = ReadTopic(from, topicId, b[0], b[1], b[2], b[3], b[4], b[5]);
        err != lc::kNoErr)
        return err;
    // Goes through AddTopic, so an equal topic in `to` is reused and *newId may be the id of one
    // that was there before. The marks of the source topic are not carried over.
    return AddTopic(to, b[0], b[1], b[2], b[3], b[4], b[5], nullptr, newId);
}

lc::ErrCode CapitaliseTopic(HSTORELIST topicList, const INDEXITEM* item, std::uint16_t* flags)
{
    if (!flags)
        return lc::Fail(lc::kErrRefused);
    // The request is saved before *flags becomes the answer; from here on every failure reports
    // that nothing was capitalised.
    const auto asked = static_cast<std::uint16_t>(*flags & kCapitaliseLevels);
    *flags = kCapitaliseNothing;
    const ComposeServices* compose = nullptr;
    if (lc::ErrCode err = GetServices(&compose); err != lc::kNoErr)
        return err;
    bool named = false;
    std::int32_t index = -1;
    INDEXTOPIC elements[kMaxTopicElements];
    std::int16_t count = 0;
    if (lc::ErrCode err = ReadItemTopic(topicList, item, &named, &index, elements, &count);
        err != lc::kNoErr || !named)
        return err;
    const std::int16_t script = lc::GetCurCodePage();
    std::uint16_t changed = 0;
    for (std::int16_t k = 0; k < count; ++k) {
        const int slot = TextSlotOf(elements[k]);
        // Sort strings map to 0, which no request matches, so they are left alone.
        const std::uint16_t level = slot == 0 ? kCapitaliseLevel1
                                    : slot == 1 ? kCapitaliseLevel2
                                    : slot == 2 ? kCapitaliseLevel3
                                                : 0;
        const auto first = static_cast<std::uint8_t>(elements[k].topic.text[0]);
        // Skips levels not asked for, empty texts, double-byte characters, whose first byte is no
        // letter by itself, and anything that is not a lower-case letter.
        if ((asked & level) == 0 || first == 0 || lc::IsLeadByteOfScript(script, first) ||
            (compose->charClassFlags(first) & kClassLowerCase) == 0)
            continue;
        char upper = static_cast<char>(first);
        if (UpperCaseChar(&upper) == 0 || static_cast<std::uint8_t>(upper) == first)
            continue;
        // The element is changed where it stands and is not moved to a new place in the order. The
        // mark goes onto the changed element, not just the head, so that UncapitaliseTopic can
        // tell which levels to lower.
        if (lc::ErrCode err = ChangeElement(topicList, index + k, [&](INDEXTOPIC* e) {
                e->topic.text[0] = upper;
                e->flags |= kTopicCapitalised;
            });
            err != lc::kNoErr)
            return err;
        changed |= level;
    }
    // Answers the levels really changed. A second item naming the same topic finds the capital
    // already there and gets kCapitaliseNothing.
    if (changed != 0)
        *flags = changed;
    return lc::kNoErr;
}

lc::ErrCode UncapitaliseTopic(HSTORELIST topicList, const INDEXITEM* item)
{
    bool named = false;
    std::int32_t index = -1;
    INDEXTOPIC elements[kMaxTopicElements];
    std::int16_t count = 0;
    if (lc::ErrCode err = ReadItemTopic(topicList, item, &named, &index, elements, &count);
        err != lc::kNoErr || !named)
        return err;
    for (std::int16_t k = 0; k < count; ++k) {
        // A level that began with a capital beforehand has no mark and keeps its capital.
        if ((elements[k].flags & kTopicCapitalised) == 0)
            continue;
        if (lc::ErrCode err = ChangeElement(topicList, index + k, [](INDEXTOPIC* e) {
                char c = e->topic.text[0];
                if (LowerCaseChar(&c) != 0)
                    e->topic.text[0] = c;
                // The mark goes even when the letter could not be lowered, so a repeated call does
                // not try the element again.
                e->flags = static_cast<std::uint16_t>(e->flags & ~kTopicCapitalised);
            });
            err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

lc::ErrCode CapitaliseAllTopics(HSTORELIST workList, HSTORELIST topicList, std::uint16_t* flags)
{
    if (!flags)
        return lc::Fail(lc::kErrRefused);
    const auto asked = static_cast<std::uint16_t>(*flags & kCapitaliseLevels);
    std::uint16_t changed = 0;
    const lc::ErrCode err = ForEachWorkItem(workList, [&](INDEXITEM* item) {
        if (!IsLiveItem(*item))
            return lc::kNoErr;
        // A fresh copy for each item, because CapitaliseTopic overwrites it with its answer;
        // `asked` has to last for the whole walk.
        std::uint16_t levels = asked;
        if (lc::ErrCode e = CapitaliseTopic(topicList, item, &levels); e != lc::kNoErr)
            return e;
        if (levels != kCapitaliseNothing) {
            // Where several items share a topic, the first one to reach it gets the flag. That is
            // enough for UncapitaliseAllTopics, which needs one flagged item per changed topic.
            item->flags |= kItemCapitalised;
            changed |= levels;
        }
        return lc::kNoErr;
    });
    *flags = changed != 0 ? changed : kCapitaliseNothing;
    return err;
}

lc::ErrCode UncapitaliseAllTopics(HSTORELIST workList, HSTORELIST topicList)
{
    return ForEachWorkItem(workList, [&](INDEXITEM* item) {
        // Removed items are not skipped here, unlike in CapitaliseAllTopics: an item capitalised
        // first and removed afterwards may be the only one that leads to its topic.
        if ((item->flags & kItemCapitalised) == 0 ||
            (item->flags & (kItemDirectory | kItemSectionHeader)) != 0)
            return lc::kNoErr;
        if (lc::ErrCode e = UncapitaliseTopic(topicList, item); e != lc::kNoErr)
            return e;
        // Cleared after the topic has been lowered, so an item whose topic failed keeps its flag.
        item->flags = static_cast<std::uint16_t>(item->flags & ~kItemCapitalised);
        return lc::kNoErr;
    });
}

lc::ErrCode RenumberTopicList()
{
    const HSTORE store = CurrentPub().store;
    std::int16_t oldId = CurrentPub().settings.indexTopicListId;
    // Without a topic list there is nothing to rebuild. This also keeps -1 away from
    // OpenTopicList, which would create a list for it.
    if (oldId <= 0)
        return lc::kNoErr;
    HSTORELIST old = 0;
    if (lc::ErrCode err = OpenTopicList(store, &oldId, &old); err != lc::kNoErr)
        return err;
    std::int16_t newId = -1;
    HSTORELIST fresh = 0;
    // The -1 in newId makes this call create a list that has a directory and no topics. The old
    // list is only read, so it stays whole if the copying fails.
    lc::ErrCode err = OpenTopicList(store, &newId, &fresh);
    std::int32_t index = 0;
    if (err == lc::kNoErr)
        err = DirectoryElements(old, &index);
    // Each topic keeps its id and marks. An equal topic already copied (two topics that came to
    // sort as one, as capitalising can make them) is inserted after it rather than merged, so
    // that the references to either still find a topic.
    while (err == lc::kNoErr && static_cast<std::uint32_t>(index) < FSGetListElementCount(old)) {
        INDEXTOPIC elements[kMaxTopicElements];
        std::int16_t count = 0;
        const std::int32_t at = index;
        if ((err = ReadTopicElements(old, &index, elements, &count)) != lc::kNoErr)
            break;
        // ReadTopicElements steps back from a continuation to its head, so a moved index shows
        // that the walk did not arrive at a head. Going on would copy the same topic again.
        if (index != at) {   // a continuation where a head belongs
            err = lc::Fail(kErrTopicListMalformed);
            break;
        }
        TopicTexts texts;
        for (std::int16_t k = 0; k < count; ++k)
            CopyText(texts.text[TextSlotOf(elements[k])], elements[k].topic.text);
        std::int16_t section = 0;
        std::int32_t place = -1;
        std::int32_t found = -1;
        std::int32_t id = -1;
        // Section and place are worked out anew from the texts, not taken from the old elements,
        // so a topic whose classification or order has changed moves to where it now belongs.
        if ((err = CheckTopic(texts, &section)) == lc::kNoErr &&
            (err = FindTopicPlace(fresh, texts, section, OnEqual::InsertAfter, &place, &found)) ==
                lc::kNoErr)
            err = InsertTopicAt(fresh, texts, section, place,
                                static_cast<std::uint16_t>(elements[0].flags & kTopicMarks),
                                elements[0].id, &id);
        if (err == lc::kNoErr && id != elements[0].id)
            err = lc::Fail(kErrTopicListMalformed);   // the old list repeats a topic id
        index += count;
    }
    lc::IgnoreCode(CloseStoreList(&old), "only read");
    lc::IgnoreCode(CloseStoreList(&fresh), "its changes were marked");
    // The old list is deleted after both handles are closed and every topic has been copied. The
    // setting is switched last, so after a failure the publication still names the old list.
    if (err == lc::kNoErr)
        err = DeleteStoreList(store, &oldId);
    if (err != lc::kNoErr) {
        lc::IgnoreCode(DeleteStoreList(store, &newId), "the old list stays; the failure is the answer");
        return err;
    }
    CurrentPubChange()->settings.indexTopicListId = newId;
    return lc::kNoErr;
}

lc::ErrCode RewriteElementBytes(HSTORELIST list, std::int32_t index, std::size_t offset,
                                const void* bytes, std::size_t size)
{
    // Sets the limit for one rewrite: more than 64 bytes are refused below with
    // kErrStoreBadArgument.
    std::uint8_t old[64];
    if (size > sizeof old || offset + size > FSGetListElementSize(list))
        return lc::Fail(kErrStoreBadArgument);
    // From here the element is locked and there is no early return after a successful lock, so the
    // release at the end is reached in every case.
    std::uint8_t* element = FSLockElement(list, index, 0);
    if (!element)
        return lc::Fail(FSIterStatus(list) != lc::kNoErr ? FSIterStatus(list) : kErrStoreNoElement);
    // The previous bytes are kept so that they can be put back when the block cannot be marked as
    // modified; otherwise memory would show a change that the caller was told had failed.
    std::memcpy(old, element + offset, size);
    std::memcpy(element + offset, bytes, size);
    FSSetListChanged(list);
    const lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(list));
    if (err != lc::kNoErr)
        std::memcpy(element + offset, old, size);
    const lc::ErrCode released = FSReleaseElement(list);
    // The failure to mark comes first; a failed release is answered when the change itself went
    // through.
    return err != lc::kNoErr ? err : released;
}
