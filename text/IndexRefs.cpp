// Index markers, cross-references, the sorted work list and the collection pass.
//
// Collection reads each publication's stories once: every story that has a link-marker list
// is opened read-only, its marker runs walked in order (the character position kept as the
// sum of the run lengths), and each index marker measured and inserted into the work list by
// binary search within its section. The page of a text position comes from the story's block
// list (the block entry holding the position names its page); the stories are taken as their
// last composition left them.
//
// A collection's scratch lists live in the defaults store and are never committed; the
// caller of CollectIndex closes and deletes them (CloseCollectLists) when it is done.
#include "text/IndexRefs.h"

#include "text/BookList.h"
#include "text/IndexInternal.h"
#include "text/IndexTopics.h"
#include "text/OpenStoryList.h"
#include "text/Paragraphs.h"
#include "text/RunLists.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/TextSpecs.h"

#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"
#include "store/BookNumbering.h"
#include "store/PageRecords.h"
#include "store/Predicates.h"
#include "store/Progress.h"
#include "store/StoreLists.h"
#include "store/services/ComposeServices.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// The item flags of a marker's bits: the marker's eight style and kind bits, moved up.
constexpr int kMarkerToItemShift = 7;
constexpr std::size_t kParaStyleAt = 6;   // the style key in a ParaSpec run

// The kind bit of each page-reference kind (index = kind).
constexpr std::uint16_t kMarkerKindBit[6] = {0, kMarkerCurrentPage, kMarkerNextParas,
                                             kMarkerNoPageNumber, kMarkerNextStyleUse,
                                             kMarkerNextStyleChange};
// The flag bit of each cross-reference kind 8-17 (index = kind - 8).
constexpr std::uint16_t kXrefKindBit[10] = {0,      0x0008, 0x0010, 0x0020, 0x0040,
                                            0x0200, 0x0080, 0x0100, 0x0400, 0x0800};

// Tests the bits in kind order, so the lowest kind wins if several are set, and 0 means that none
// is. Other bits are ignored, which lets ItemKind pass an item's whole flags word merely shifted
// down.
std::int16_t KindOfMarkerBits(std::uint16_t bits)
{
    for (std::int16_t kind = kRefCurrentPage; kind <= kRefNextStyleChange; ++kind)
        if ((bits & kMarkerKindBit[kind]) != 0)
            return kind;
    return 0;
}

// A run that anchors an index marker at its last character.
bool IsIndexMarker(const INDEXMARKER& run)
{
    return run.kind == kMarkerKindPresent && run.subtype == kMarkerIndexRef && run.length > 0;
}

// Walks the runs of a link-marker list in chunks; `visit(index, run, end)` gets each run with
// the position after it, and answers true to stop.
template <typename Visit>
lc::ErrCode ForEachMarkerRun(HSTORELIST markers, Visit visit)
{
    // The runs are read straight into an array of INDEXMARKER, so a list with elements of another
    // size is refused before the first read.
    if (FSGetListElementSize(markers) != sizeof(INDEXMARKER))
        return lc::Fail(kErrStoreWrongType);
    constexpr std::uint32_t kChunk = 128;
    std::array<INDEXMARKER, kChunk> runs;
    const std::uint32_t n = FSGetListElementCount(markers);
    std::int32_t end = 0;
    for (std::uint32_t at = 0; at < n; at += kChunk) {
        // The last chunk is cut to what is left: 300 runs are read as 128, 128 and 44.
        const std::uint32_t count = std::min(kChunk, n - at);
        if (lc::ErrCode err =
                FSReadBytes(markers, static_cast<std::int32_t>(at), count, runs.data());
            err != lc::kNoErr)
            return err;
        for (std::uint32_t k = 0; k < count; ++k) {
            // Runs store lengths and no positions, so the position is the running sum: lengths 5,
            // 1 and 4 give ends 5, 6 and 10. A run's last character is thus at end - 1, which is
            // where a marker's character stands.
            end += runs[k].length;
            // A visitor that stops early still yields kNoErr here. One that stops because of a
            // failure has to carry its code out in a captured variable, as CollectStory does.
            if (visit(static_cast<std::int32_t>(at + k), runs[k], end))
                return lc::kNoErr;
        }
    }
    return lc::kNoErr;
}

// The marker of key `key`: its run index and its character's position, -1 when none.
lc::ErrCode FindMarkerRun(HSTORELIST markers, std::int32_t key, std::int32_t* index,
                          std::int32_t* position, INDEXMARKER* record)
{
    *index = -1;
    *position = -1;
    const lc::ErrCode err =
        ForEachMarkerRun(markers, [&](std::int32_t i, const INDEXMARKER& run, std::int32_t end) {
            // Matches on the key alone and does not look at the subtype, so a caller that needs an
            // index marker has to check the record it gets back. The first matching run ends the
            // walk.
            if (run.kind != kMarkerKindPresent || run.length == 0 || run.key != key)
                return false;
            *index = i;
            *position = end - 1;
            if (record)
                *record = run;
            return true;
        });
    if (err != lc::kNoErr)
        return err;
    return *index < 0 ? lc::Fail(kErrStoreNoId) : lc::kNoErr;
}

// Tells whether the composition's runs have to follow a change of the text. A story that is
// flagged as placed but lacks its block list or line runs has nothing to adjust and counts as not
// composed.
bool IsComposed(const StoryStorage* storage)
{
    return (static_cast<std::uint16_t>(storage->flags) & kStoryPlaced) != 0 &&
           storage->lists[kSlotBlocks] != 0 && storage->lists[kSlotLineRuns] != 0;
}

// Takes the character out of the text and then out of the composition. The second step matters
// because PageLookup::PageOf finds a position by adding up the block entries' character counts,
// which would otherwise be one too high for everything behind the marker.
lc::ErrCode DeleteMarkerChar(StoryStorage* storage, std::int32_t position)
{
    if (lc::ErrCode err = DeleteStoryText(storage, position, 1); err != lc::kNoErr)
        return err;
    return IsComposed(storage) ? ShrinkRunsForDelete(storage, position, 1) : lc::kNoErr;
}

// ---- The directory of the work list --------------------------------------------------------

lc::ErrCode ReadItemDirectory(HSTORELIST work, std::vector<std::uint16_t>* counts)
{
    // The work list opens with directory elements whose counts, laid end to end, form one table.
    // Slot 0 holds the number of directory elements and slot s the number of elements of section
    // s, its header included. One directory element and a first section with three items give 1, 4
    // and so on.
    counts->clear();
    const std::uint32_t n = FSGetListElementCount(work);
    INDEXITEM first;
    // Both checks come before the first read, because `first` has room for exactly one INDEXITEM.
    if (n == 0 || FSGetListElementSize(work) != sizeof(INDEXITEM))
        return lc::Fail(kErrIndexListMalformed);
    if (lc::ErrCode err = FSReadBytes(work, 0, 1, &first); err != lc::kNoErr)
        return err;
    const std::uint16_t elements = first.counts[0];
    // The number of directory elements comes from the list itself, so it is held against the real
    // length before it sizes the vector and the next read.
    if ((first.flags & kItemDirectory) == 0 || elements < 1 || elements > n)
        return lc::Fail(kErrIndexListMalformed);
    std::vector<INDEXITEM> directory(elements);
    if (lc::ErrCode err = FSReadBytes(work, 0, elements, directory.data()); err != lc::kNoErr)
        return err;
    for (const INDEXITEM& e : directory) {
        if ((e.flags & kItemDirectory) == 0)
            return lc::Fail(kErrIndexListMalformed);
        for (const std::uint16_t count : e.counts)
            counts->push_back(count);
    }
    return lc::kNoErr;
}

// Section `section`'s elements: its header at *start, *count elements (header included).
lc::ErrCode ItemSection(HSTORELIST work, std::int16_t section, std::int32_t* start,
                        std::int32_t* count)
{
    std::vector<std::uint16_t> counts;
    if (lc::ErrCode err = ReadItemDirectory(work, &counts); err != lc::kNoErr)
        return err;
    // Even an empty section counts its header, so a count of 0 means that the slot belongs to no
    // section. Such slots occur behind the last section, where the final directory element is not
    // full.
    if (section <= 0 || static_cast<std::size_t>(section) >= counts.size() ||
        counts[static_cast<std::size_t>(section)] == 0)
        return lc::Fail(kErrIndexListMalformed);
    std::int32_t at = 0;
    // The sum starts at slot 0 so that the directory itself is skipped too. With counts 1, 3, 1,
    // 2, section 3 starts at element 5 (1 + 3 + 1) and has two elements, its header and one item.
    for (std::int16_t s = 0; s < section; ++s)
        at += counts[static_cast<std::size_t>(s)];
    *start = at;
    *count = counts[static_cast<std::size_t>(section)];
    // A directory that promises more elements than the list holds is refused here, so callers may
    // index up to start + count without a check of their own.
    if (static_cast<std::uint32_t>(at + *count) > FSGetListElementCount(work))
        return lc::Fail(kErrIndexListMalformed);
    return lc::kNoErr;
}

// Changes the section's count in the directory and nothing else. The caller has to insert or
// delete the matching element as well, since the starts of all later sections are computed from
// these counts.
lc::ErrCode AddToItemSectionCount(HSTORELIST work, std::int16_t section, std::int32_t delta)
{
    std::vector<std::uint16_t> counts;
    if (lc::ErrCode err = ReadItemDirectory(work, &counts); err != lc::kNoErr)
        return err;
    if (section <= 0 || static_cast<std::size_t>(section) >= counts.size())
        return lc::Fail(kErrIndexListMalformed);
    const std::int32_t count = counts[static_cast<std::size_t>(section)] + delta;
    // The header keeps the count at 1 or more, and the slot is 16 bits wide. A change beyond
    // either end is refused before anything is written.
    if (count < 1 || count > 0xFFFF)
        return lc::Fail(kErrIndexListMalformed);
    std::uint8_t word[2];
    lc::StoreLE16(word, static_cast<std::uint16_t>(count));
    // Slot numbers run on across the directory elements, so the quotient picks the element and the
    // remainder the slot in it. The counts begin 2 bytes into the element; slot 3, for example, is
    // at byte 8.
    return RewriteElementBytes(work, section / kSectionsPerItemDirectory,
                               2 + 2 * static_cast<std::size_t>(section % kSectionsPerItemDirectory),
                               word, sizeof word);
}

// The count goes down first, because that step also checks the section and refuses to go below the
// header. The index itself is not checked here; DeleteIndexItem and ResortIndexItem check it
// before they call.
lc::ErrCode DeleteItemAt(HSTORELIST work, std::int16_t section, std::int32_t index)
{
    if (lc::ErrCode err = AddToItemSectionCount(work, section, -1); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = FSChangeElements(work, 1, index, 1, 0, 0); err != lc::kNoErr) {
        lc::IgnoreCode(AddToItemSectionCount(work, section, 1),
                       "the count is put back; the delete's failure is the answer");
        return err;
    }
    return lc::kNoErr;
}

// ---- Order of the work list ------------------------------------------------------------------

// The section and position (element index) of a topic.
lc::ErrCode TopicPlace(HSTORELIST topics, std::int32_t topicId, std::int16_t* section,
                       std::int32_t* position)
{
    *position = FSIndexOfId(topics, topicId);
    if (*position < 0)
        return lc::Fail(kErrStoreNoId);
    INDEXTOPIC head;
    if (lc::ErrCode err = FSReadBytes(topics, *position, 1, &head); err != lc::kNoErr)
        return err;
    // The section is read from the topic's head element, so an id that leads to any other kind of
    // element is refused instead of having its bytes read as a section number.
    if ((head.flags & kTopicHead) == 0)
        return lc::Fail(kErrTopicListMalformed);
    if (section)
        *section = static_cast<std::int16_t>(head.topic.section);
    return lc::kNoErr;
}

// What an item sorts by.
struct ItemOrder {
    std::int32_t topic = -1;    // the topic's position
    bool xref = false;
    std::int32_t a = 0, b = 0, c = 0;   // publication, first, last page; or kind, target
};

// Ids are turned into list positions at the moment of comparing, so items follow the order of the
// topic list and no position has to be stored that a later change of that list would make stale.
// For a cross-reference c stays 0.
ItemOrder OrderOf(HSTORELIST topics, const INDEXITEM& item)
{
    ItemOrder o;
    if ((item.flags & kItemXref) != 0) {
        o.xref = true;
        o.topic = FSIndexOfId(topics, item.xref.topicId);
        o.a = item.xref.kind;
        o.b = FSIndexOfId(topics, item.xref.targetId);
    } else {
        o.topic = FSIndexOfId(topics, item.page.topicId);
        o.a = item.page.pubNumber;
        o.b = item.page.firstPage;
        o.c = item.page.lastPage;
    }
    return o;
}

// Orders by topic, then page references before cross-references, then the three numbers. Within
// one topic and publication, pages 4-4 come before 4-6, and both before a cross-reference; among
// those, kind 9 comes before kind 10. The numbers of the two sorts are never mixed, since xref is
// equal by then.
int CompareOrder(const ItemOrder& x, const ItemOrder& y)
{
    if (x.topic != y.topic)
        return x.topic < y.topic ? -1 : 1;
    if (x.xref != y.xref)
        return x.xref ? 1 : -1;
    for (const auto& [p, q] : {std::pair{x.a, y.a}, std::pair{x.b, y.b}, std::pair{x.c, y.c}})
        if (p != q)
            return p < q ? -1 : 1;
    return 0;
}

// An item needs one of the two reference bits and neither of the structural ones, so a blank
// element does not pass either.
bool IsItem(const INDEXITEM& item)
{
    return (item.flags & (kItemDirectory | kItemSectionHeader)) == 0 &&
           (item.flags & (kItemPageRef | kItemXref)) != 0;
}

// Inserts `item` into `section` where it sorts. keep: duplicates are inserted after their
// equals. *index -1 when the item is a duplicate left out.
lc::ErrCode InsertItem(HSTORELIST work, HSTORELIST topics, std::int16_t section,
                       const INDEXITEM& item, bool keep, std::int32_t* index)
{
    *index = -1;
    std::int32_t start = 0;
    std::int32_t count = 0;
    if (lc::ErrCode err = ItemSection(work, section, &start, &count); err != lc::kNoErr)
        return err;
    const ItemOrder order = OrderOf(topics, item);
    const bool xref = (item.flags & kItemXref) != 0;
    // The search runs over the elements behind the header. In an empty section with start 5 and
    // count 1, first and end are 6 and hi is 5, so the loop is skipped and the item goes in at 6.
    std::int32_t first = start + 1;
    std::int32_t end = start + count;
    std::int32_t lo = first;
    std::int32_t hi = end - 1;
    std::int32_t place = -1;
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        INDEXITEM probe;
        if (lc::ErrCode err = FSReadBytes(work, mid, 1, &probe); err != lc::kNoErr)
            return err;
        if (!IsItem(probe)) {
            // Something else inside the section's items: it goes, and the search starts again.
            if (lc::ErrCode err = DeleteItemAt(work, section, mid); err != lc::kNoErr)
                return err;
            // The elements behind mid have moved down by one and DeleteItemAt has lowered the
            // directory count, so the old bounds no longer hold.
            --end;
            lo = first;
            hi = end - 1;
            continue;
        }
        int c = CompareOrder(order, OrderOf(topics, probe));
        if (c == 0) {
            // An equal cross-reference that was only marked as removed does not count as a
            // duplicate. The new one goes in directly before it, and the removed element stays in
            // the list.
            if (xref && (probe.flags & kItemRemoved) != 0) {
                place = mid;
                break;
            }
            // An equal reference without a page number must not swallow one that shows its number,
            // or the page would be missing from the entry. The search goes on to the right instead
            // of inserting at once, so it can still meet a numbered equal there and drop the item
            // as a true duplicate.
            const bool afterNoPage = !xref && (probe.flags & kItemNoPageNumber) != 0 &&
                                     (item.flags & kItemNoPageNumber) == 0;
            if (!keep && !afterNoPage)
                return lc::kNoErr;
            // Treating equality as "greater" moves the search past all equals, so a kept duplicate
            // lands behind the ones already there.
            c = 1;
        }
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    if (place < 0)
        place = lo;
    if (lc::ErrCode err = FSInsertBytes(work, place, 1, 0, &item); err != lc::kNoErr)
        return err;
    // The element and its count have to change together, since every lookup trusts the directory.
    // If the count cannot be raised, for instance at 65535, the element just inserted is deleted
    // again.
    if (lc::ErrCode err = AddToItemSectionCount(work, section, 1); err != lc::kNoErr) {
        lc::IgnoreCode(FSChangeElements(work, 1, place, 1, 0, 0),
                       "the insertion is taken back; the count's failure is the answer");
        return err;
    }
    *index = place;
    return lc::kNoErr;
}

// ---- Pages of text positions ---------------------------------------------------------------

// The page and master lists of the current publication, opened once for many lookups.
class PageLookup {
public:
    PageLookup() = default;
    // Opens the lists of the current publication in `store`; a publication without one of them
    // has no such pages.
    [[nodiscard]] lc::ErrCode Open(HSTORE store)
    {
        const DEFAULTSREC& s = CurrentPub().settings;
        // An id of 0 or below stands for no list. The handle then stays 0, and PageOf answers
        // kItemNoBlockPage for a master page without a master list.
        if (s.pageListId > 0)
            if (lc::ErrCode err = OpenStoreList(store, s.pageListId, 0, &m_pages); err != lc::kNoErr)
                return err;
        if (s.masterListId > 0)
            return OpenStoreList(store, s.masterListId, 0, &m_masters);
        return lc::kNoErr;
    }
    ~PageLookup()
    {
        lc::IgnoreCode(CloseStoreList(&m_pages), "read only");
        lc::IgnoreCode(CloseStoreList(&m_masters), "read only");
    }
    // The destructor closes both lists, so a copy would close the same handles a second time.
    PageLookup(const PageLookup&) = delete;
    PageLookup& operator=(const PageLookup&) = delete;

    lc::ErrCode PageOf(StoryStorage* storage, std::int32_t position, std::uint16_t* page,
                       bool* master) const;

private:
    HSTORELIST m_pages = 0;
    HSTORELIST m_masters = 0;
};

// Finds the block that holds the position and turns its page id into a number. A position without
// a page is not an error: *page then holds one of the special values, kItemUnplacedPage for a
// story that is not placed or kItemNoBlockPage when no block or page is found. Error codes are
// left for failed reads.
lc::ErrCode PageLookup::PageOf(StoryStorage* storage, std::int32_t position, std::uint16_t* page,
                               bool* master) const
{
    *master = false;
    if ((static_cast<std::uint16_t>(storage->flags) & kStoryPlaced) == 0) {
        *page = kItemUnplacedPage;
        return lc::kNoErr;
    }
    const HSTORELIST blocks = storage->lists[kSlotBlocks];
    const std::uint32_t n = blocks ? FSGetListElementCount(blocks) : 0;
    if (n == 0) {
        *page = kItemNoBlockPage;
        return lc::kNoErr;
    }
    BlockEntry entry{};
    std::int64_t sum = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (lc::ErrCode err = FSReadBytes(blocks, static_cast<std::int32_t>(i), 1, &entry);
            err != lc::kNoErr)
            return err;
        sum += entry.charCount;
        // The comparison is strict because positions count from 0: with blocks of 100 and 50
        // characters, position 99 is in the first and 100 in the second. A position behind the
        // last block leaves the loop with the last entry still loaded and so takes that block's
        // page.
        if (position < sum)
            break;
    }
    const std::int32_t pageId = entry.pageId;
    *master = (entry.flags & kBlockEntryOnMaster) != 0;
    std::int32_t number = -1;
    // Master pages are numbered by their place in the master list, counted from
    // kFirstMasterPageNumber, while ordinary pages go through PageIdToIndex. Both paths use a
    // negative number for a page that is not found.
    if (*master) {
        const std::int32_t index = m_masters ? FSIndexOfId(m_masters, pageId) : -1;
        number = index < 0 ? -1 : kFirstMasterPageNumber + index;
    } else {
        number = PageIdToIndex(m_pages, pageId, false);
    }
    *page = number < 0 ? kItemNoBlockPage : static_cast<std::uint16_t>(number);
    return lc::kNoErr;
}

std::uint16_t MasterPageNumber(std::uint16_t page, bool master)
{
    // All master pages are folded into two values by the parity of their number: even ones become
    // kItemLeftMasterPage, odd ones the value after it. The two special values pass through,
    // because folding them would make a missing page look like a real one.
    if (!master || page == kItemNoBlockPage || page == kItemHiddenPage)
        return page;
    return static_cast<std::uint16_t>(kItemLeftMasterPage + (page & 1));
}

// The end of a page reference's range, by its kind: the position of its last character.
lc::ErrCode RangeEnd(StoryStorage* storage, const INDEXMARKER& marker, std::int32_t after,
                     std::int32_t chars, std::int32_t* end)
{
    // `after` is the position behind the marker's character. For a plain reference the range ends
    // there, cut to the last character when the marker closes the story: with after 10 and 10
    // characters the end is 9.
    const std::uint16_t kind = marker.flags & kMarkerKindBits;
    *end = std::min(after, chars - 1);
    if ((kind & kMarkerNextParas) != 0) {
        std::int32_t at = after;
        // Steps from boundary to boundary, and the range ends one character before the last one
        // reached. If two paragraphs are asked for and the boundaries are 25 and 40, the end is
        // 39. The walk stops early at the end of the story, so a count larger than what is left
        // simply covers the rest.
        for (int n = 0; n < marker.paraCount && at < chars; ++n)
            if (lc::ErrCode err = FindParaBoundary(storage, at, 1, &at); err != lc::kNoErr)
                return err;
        *end = std::clamp(at - 1, 0, chars - 1);
        return lc::kNoErr;
    }
    if ((kind & (kMarkerNextStyleUse | kMarkerNextStyleChange)) == 0)
        return lc::kNoErr;
    const HSTORELIST paras = storage->lists[kSlotParaSpecs];
    RunCache* cache = CacheOfSlot(storage, kSlotParaSpecs);
    // The character looked for is after - 1. A cached run that starts beyond it is cleared before
    // FindRunAt gets the cache.
    if (cache->start >= after)
        *cache = RunCache{};
    std::int32_t index = 0;
    std::int32_t offset = 0;
    // The run holding the marker's character.
    if (lc::ErrCode err = FindRunAt(paras, cache, std::max(after - 1, 0), &index, &offset, nullptr);
        err != lc::kNoErr)
        return err;
    std::uint8_t run[sizeof(lc::ParaSpec)];
    if (lc::ErrCode err = FSReadBytes(paras, index, 1, run); err != lc::kNoErr)
        return err;
    const std::int32_t ownKey = static_cast<std::int32_t>(lc::LoadLE32(run + kParaStyleAt));
    // Steps back from the marker's character to the start of its run, so that adding the run
    // lengths below gives true positions. With the character at 10 and offset 4, the run starts at
    // 6.
    std::int32_t start = std::max(after - 1, 0) - offset;
    const std::uint32_t n = FSGetListElementCount(paras);
    for (auto i = static_cast<std::uint32_t>(index); i < n; ++i) {
        if (lc::ErrCode err = FSReadBytes(paras, static_cast<std::int32_t>(i), 1, run);
            err != lc::kNoErr)
            return err;
        const auto key = static_cast<std::int32_t>(lc::LoadLE32(run + kParaStyleAt));
        // For "next use" the run has to start beyond `after` and carry the marker's style key; for
        // "next change" any key other than that of the marker's own paragraph will do. With runs
        // of 20 and 15 characters in one style and then another style, a marker in the first run
        // gets a change at 35 and a range that ends at 34.
        const bool hit = (kind & kMarkerNextStyleUse) != 0 ? start > after && key == marker.styleKey
                                                           : key != ownKey;
        // Runs of length 0 cover no text and are passed over. If no run matches, the range reaches
        // to the last character of the story.
        if (hit && lc::LoadLE16(run) > 0) {
            *end = std::clamp(start - 1, 0, chars - 1);
            return lc::kNoErr;
        }
        start += lc::LoadLE16(run);
    }
    *end = chars - 1;
    return lc::kNoErr;
}

lc::ErrCode MeasurePageRef(const PageLookup& pages, StoryStorage* storage,
                           const INDEXMARKER& marker, std::int32_t after, std::uint16_t pubNumber,
                           std::uint8_t bookFlag, INDEXITEM* item)
{
    *item = INDEXITEM{};
    // The low eight bits of the marker move up by seven places, so 0x0001 becomes 0x0080.
    // UpdateIndexMarker shifts them back when an edited item is written to its marker.
    item->flags = static_cast<std::uint16_t>(kItemPageRef |
                                             ((marker.flags & 0x00FF) << kMarkerToItemShift));
    item->page.topicId = marker.topicId;
    item->page.pubNumber = pubNumber;
    item->page.paraCount = marker.paraCount;
    item->page.bookFlag = bookFlag;
    item->page.styleKey = marker.styleKey;
    item->page.storyId = storage->storyId;
    item->page.markerKey = marker.key;
    const auto chars = static_cast<std::int32_t>(StoryCharCount(storage));
    // An empty story has no last character, and chars - 1 would turn into position -1 below.
    if (chars <= 0)
        return lc::Fail(kErrStoreBadArgument);
    std::uint16_t first = 0;
    bool firstMaster = false;
    // The first page is that of the character behind the marker and not of the marker itself. When
    // the marker is the story's last character, its own position is used.
    if (lc::ErrCode err = pages.PageOf(storage, std::min(after, chars - 1), &first, &firstMaster);
        err != lc::kNoErr)
        return err;
    std::uint16_t last = first;
    bool lastMaster = firstMaster;
    std::int32_t end = 0;
    if (lc::ErrCode err = RangeEnd(storage, marker, after, chars, &end); err != lc::kNoErr)
        return err;
    // A second lookup is made for the three kinds that span text. For the others the last page
    // stays equal to the first, even though RangeEnd has set `end`.
    if ((marker.flags & (kMarkerNextParas | kMarkerNextStyleUse | kMarkerNextStyleChange)) != 0)
        if (lc::ErrCode err = pages.PageOf(storage, end, &last, &lastMaster); err != lc::kNoErr)
            return err;
    item->page.firstPage = MasterPageNumber(first, firstMaster);
    item->page.lastPage = MasterPageNumber(last, lastMaster);
    return lc::kNoErr;
}

// ---- Collecting ------------------------------------------------------------------------------

// Moves the progress to `units` of the current publication's 320.
lc::ErrCode PubProgress(INDEXCOLLECT* collect, std::int32_t units)
{
    // Collecting without a progress record is allowed, and every step is then a no-op. With one, a
    // failed step is passed up by the callers and ends the collection.
    if (!collect->progress)
        return lc::kNoErr;
    return StepProgressRec(collect->progress, 0, 0, units);
}

// The name a publication is shown by in the progress: its file name, empty when untitled.
const char* PubName(HSTORE store)
{
    const _FILESPEC* spec = FSGetFileSpec(store);
    // Answers a pointer into the store's own file record, or a literal, and not a copy, so it is
    // meant for immediate use. For "dir/book.x" it points at "book.x".
    if (!spec || (spec->flags & kSpecNoOwnFile) != 0)
        return "";
    const char* slash = std::strrchr(spec->path, '/');
    return slash ? slash + 1 : spec->path;
}

// Records are appended, so a publication's index in the list equals pubCounter at the time of the
// call. Items carry that number, and the caller has to raise pubCounter after each append to keep
// the two in step.
lc::ErrCode AppendPubRecord(INDEXCOLLECT* collect)
{
    const DocumentState& pub = CurrentPub();
    INDEXPUB record{};
    record.pageNumberStyle = static_cast<std::int16_t>(pub.settings.pageNumberStyle);
    std::memcpy(record.prefix, pub.settings.setupText, sizeof record.prefix);
    // The prefix is copied at its full size and may arrive without a NUL, so the last byte is
    // forced to 0.
    record.prefix[sizeof record.prefix - 1] = 0;
    if (const _FILESPEC* spec = FSGetFileSpec(pub.store)) {
        record.spec = *spec;
        record.spec.storage = 0;
        record.spec.stream = 0;
        record.spec.pool = 0;
    }
    return FSInsertBytes(collect->pubList, -2, 1, 0, &record);
}

// Runs at the end of each publication, whether it succeeded or not, and once more from
// CloseCollectLists, which can be reached while a publication is still open.
void ClosePubLists(INDEXCOLLECT* collect)
{
    lc::IgnoreCode(CloseStoreList(&collect->topicList), "its changes were marked");
    lc::IgnoreCode(CloseStoreList(&collect->xrefList), "only read");
    lc::IgnoreCode(CloseStoreList(&collect->storiesList), "only read");
}

// The topic an item of this publication names in the work list's topic list: the merged
// topic in a book (copied on first need), else the publication's own.
lc::ErrCode ListTopic(INDEXCOLLECT* collect, std::int32_t topicId, std::int32_t* listTopicId)
{
    // Item ids have to come from the list that ItemTopics answers, because TopicPlace and the sort
    // order look them up there. Without a book that is the publication's own list and the id stays
    // as it is.
    if (!collect->book) {
        *listTopicId = topicId;
        return lc::kNoErr;
    }
    return CopyTopic(collect->topicList, topicId, collect->mergedTopics, listTopicId);
}

HSTORELIST ItemTopics(const INDEXCOLLECT* collect)
{
    return collect->book ? collect->mergedTopics : collect->topicList;
}

lc::ErrCode MarkReferenced(INDEXCOLLECT* collect, std::int32_t topicId)
{
    if (!collect->removeUnreferenced)
        return lc::kNoErr;
    // The mark goes to the publication's own list, also in a book, because that is where
    // CollectPubBody removes topics. A topic that is not in the list has nothing to mark and is no
    // failure.
    const std::int32_t index = FSIndexOfId(collect->topicList, topicId);
    return index < 0 ? lc::kNoErr : MarkTopicReferenced(collect->topicList, index);
}

lc::ErrCode CollectStory(INDEXCOLLECT* collect, const PageLookup& pages, std::int32_t storyId,
                         std::uint16_t pubNumber)
{
    const DEFAULTSREC& settings = CurrentPub().settings;
    StoryStorage* storage = nullptr;
    if (lc::ErrCode err = OpenStoryStorage(&collect->pubContext, storyId, 0, &storage);
        err != lc::kNoErr)
        return err;
    const HSTORELIST markers = storage->lists[kSlotLinkMarkers];
    const bool composed = (static_cast<std::uint16_t>(storage->flags) & kStoryPlaced) != 0;
    // The generated index story is read for its topic marks but adds no items, since otherwise the
    // index would list its own pages.
    const bool indexStory = storyId == settings.indexStoryId;
    const std::int32_t firstPage = settings.firstPageNumber;
    const std::int32_t pageEnd = firstPage + settings.pageCount;
    lc::ErrCode err = lc::kNoErr;
    if (markers) {
        const lc::ErrCode walked = ForEachMarkerRun(
            markers, [&](std::int32_t, const INDEXMARKER& run, std::int32_t end) {
                if (!IsIndexMarker(run))
                    return false;
                // Marking comes before the filters below, so a topic whose markers stand only in
                // unplaced stories or off the numbered pages still counts as referenced and is not
                // removed.
                if ((err = MarkReferenced(collect, run.topicId)) != lc::kNoErr)
                    return true;
                if (indexStory || (!collect->allReferences && !composed))
                    return false;
                INDEXITEM item;
                if ((err = MeasurePageRef(pages, storage, run, end, pubNumber,
                                          collect->book ? 1 : 0, &item)) != lc::kNoErr)
                    return true;
                const std::int32_t a = item.page.firstPage;
                const std::int32_t b = item.page.lastPage;
                // Both ends have to lie on the publication's ordinary pages. With first page 1 and
                // 10 pages, pageEnd is 11: a range 9-10 is kept and 10-11 is left out.
                if (!collect->allReferences &&
                    !(a >= firstPage && a < pageEnd && b >= firstPage && b < pageEnd))
                    return false;
                std::int32_t topic = -1;
                // The topic is translated after the filters, so in a book a topic is not copied
                // into the merged list for a reference that was left out.
                if ((err = ListTopic(collect, run.topicId, &topic)) != lc::kNoErr)
                    return true;
                item.page.topicId = topic;
                err = AddPageRefItem(collect->workList, ItemTopics(collect), &item,
                                     collect->keepDuplicates, nullptr);
                return err != lc::kNoErr;
            });
        // A failure inside the visitor stops the walk with kNoErr, so `err` is looked at first and
        // the walk's own code is used when the visitor had none.
        if (err == lc::kNoErr)
            err = walked;
    }
    // The story is closed on every path from here, and the close's code is answered only if
    // collecting itself went well.
    const lc::ErrCode closed = CloseStoryStorage(storage);
    return err != lc::kNoErr ? err : closed;
}

lc::ErrCode CollectXrefs(INDEXCOLLECT* collect, std::uint16_t pubNumber)
{
    const std::uint32_t n = FSGetListElementCount(collect->xrefList);
    // Spreads the stretch from 272 to 300 over the records. Seven records step by 4 and end at
    // 300; a hundred step by 1 and stay at 300 from the 28th on. The inner maximum avoids a
    // division by zero for an empty list.
    const std::int32_t step = std::max<std::int32_t>(1, 28 / std::max<std::uint32_t>(n, 1));
    for (std::uint32_t i = 0; i < n; ++i) {
        INDEXXREF record;
        if (lc::ErrCode err =
                FSReadBytes(collect->xrefList, static_cast<std::int32_t>(i), 1, &record);
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = MarkReferenced(collect, record.fromId); err != lc::kNoErr)
            return err;
        // Both ends are marked, so a topic that is merely the target of a cross-reference is kept
        // as well.
        if (lc::ErrCode err = MarkReferenced(collect, record.toId); err != lc::kNoErr)
            return err;
        std::int32_t from = -1;
        std::int32_t to = -1;
        if (lc::ErrCode err = ListTopic(collect, record.fromId, &from); err != lc::kNoErr)
            return err;
        // The target needs an id in the same list as the source, because cross-references of one
        // topic and kind are sorted by the target's position.
        if (lc::ErrCode err = ListTopic(collect, record.toId, &to); err != lc::kNoErr)
            return err;
        const std::uint16_t flags = record.flags;
        if (lc::ErrCode err = AddXrefItem(
                collect->workList, ItemTopics(collect), from, to, record.id,
                (flags & kXrefBold) != 0, (flags & kXrefItalic) != 0,
                (flags & kXrefUnderline) != 0, XrefKindOfFlags(record),
                static_cast<std::int16_t>(pubNumber), collect->keepDuplicates, 0, nullptr, nullptr);
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err =
                PubProgress(collect, std::min<std::int32_t>(300, 272 + step * (static_cast<std::int32_t>(i) + 1)));
            err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

// Does one publication in a fixed order: recompose, open the topics, collect the stories, then the
// cross-references, and remove topics last. Lists opened here are left open on a failure;
// CollectPubIndex closes them on both paths.
lc::ErrCode CollectPubBody(INDEXCOLLECT* collect, std::uint16_t pubNumber)
{
    const DEFAULTSREC& settings = CurrentPub().settings;
    const ComposeServices* compose = nullptr;
    if (lc::ErrCode err = GetServices(&compose); err != lc::kNoErr)
        return err;
    // Pages are looked up in the block lists, so the composition has to be brought up to date
    // before any marker is measured.
    if (lc::ErrCode err = compose->recomposeStories(1); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = PubProgress(collect, 48); err != lc::kNoErr)
        return err;
    std::int16_t topicListId = settings.indexTopicListId;
    if (lc::ErrCode err = OpenTopicList(collect->store, &topicListId, &collect->topicList);
        err != lc::kNoErr)
        return err;
    // Marks left from an earlier run would keep topics that nothing refers to any more, so they
    // are cleared before the stories set new ones.
    if (collect->removeUnreferenced)
        if (lc::ErrCode err = ClearTopicMarks(collect->topicList, 1, 1); err != lc::kNoErr)
            return err;
    if (lc::ErrCode err = PubProgress(collect, 57); err != lc::kNoErr)
        return err;

    PageLookup pages;
    if (lc::ErrCode err = pages.Open(collect->store); err != lc::kNoErr)
        return err;
    if (settings.storyListId > 0) {
        if (lc::ErrCode err =
                OpenStoreList(collect->store, settings.storyListId, 0, &collect->storiesList);
            err != lc::kNoErr)
            return err;
        const std::uint32_t n = FSGetListElementCount(collect->storiesList);
        for (std::uint32_t i = 0; i < n; ++i) {
            StoryRecord record;
            if (lc::ErrCode err = FSReadBytes(collect->storiesList, static_cast<std::int32_t>(i),
                                              1, &record);
                err != lc::kNoErr)
                return err;
            // Stories without a link-marker list cannot hold a marker and are not opened at all,
            // but they still move the progress.
            if (record.listIds[kSlotLinkMarkers] != -1)
                if (lc::ErrCode err = CollectStory(collect, pages, record.id, pubNumber);
                    err != lc::kNoErr)
                    return err;
            if (lc::ErrCode err = PubProgress(
                    collect, 57 + static_cast<std::int32_t>((272 - 57) * (i + 1) / n));
                err != lc::kNoErr)
                return err;
        }
    }
    if (settings.indexXrefListId > 0) {
        if (lc::ErrCode err =
                OpenStoreList(collect->store, settings.indexXrefListId, 0, &collect->xrefList);
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = CollectXrefs(collect, pubNumber); err != lc::kNoErr)
            return err;
    }
    if (lc::ErrCode err = PubProgress(collect, 300); err != lc::kNoErr)
        return err;
    if (!collect->removeUnreferenced)
        return lc::kNoErr;
    // This has to wait until stories and cross-references have set their marks. Work items name
    // topics by id, and every topic they use was marked on the way, so the removal does not pull a
    // topic out from under an item.
    if (lc::ErrCode err = RemoveMarkedTopics(collect->topicList, 0, 1); err != lc::kNoErr)
        return err;
    if (TopicListIsEmpty(collect->topicList)) {
        // The list is closed before it is deleted, and the setting is cleared once the delete has
        // succeeded, so a failure does not leave the settings without the id of a list that still
        // exists.
        if (lc::ErrCode err = CloseStoreList(&collect->topicList); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = DeleteStoreList(collect->store, &topicListId); err != lc::kNoErr)
            return err;
        CurrentPubChange()->settings.indexTopicListId = -1;
    }
    return PubProgress(collect, 310);
}

}  // namespace

// ---- Markers ---------------------------------------------------------------------------------

std::int16_t MarkerKind(const INDEXMARKER& marker)
{
    if (marker.subtype != kMarkerIndexRef)
        return 0;
    return KindOfMarkerBits(marker.flags);
}

bool SetMarkerKind(INDEXMARKER* marker, std::int16_t kind)
{
    if (!marker || marker->subtype != kMarkerIndexRef || kind < kRefCurrentPage ||
        kind > kRefNextStyleChange)
        return false;
    // All kind bits are cleared before the new one is set, which keeps a marker at one kind. The
    // style bits stay as they were.
    marker->flags = static_cast<std::uint16_t>((marker->flags & ~kMarkerKindBits) |
                                               kMarkerKindBit[kind]);
    return true;
}

lc::ErrCode InsertIndexMarker(StoryStorage* storage, std::int32_t position,
                              const INDEXMARKER* marker, const std::uint8_t* typeSpec,
                              const std::uint8_t* paraSpec, const std::uint8_t* tabSpec)
{
    if (!storage || !marker)
        return lc::Fail(lc::kErrRefused);
    // -2 stands for the end of the story.
    const std::int32_t at = position == -2 ? static_cast<std::int32_t>(StoryCharCount(storage))
                                           : position;
    INDEXMARKER run = *marker;
    // Length, kind and key are set here whatever the caller's record says; its topic, flags and
    // style key are used as given.
    run.length = 1;
    run.kind = kMarkerKindPresent;
    run.key = 0;
    const char marks[1] = {static_cast<char>(kMarkerChar)};
    if (lc::ErrCode err = InsertStoryText(storage, at, 1, marks, typeSpec, paraSpec, tabSpec,
                                          nullptr, reinterpret_cast<const std::uint8_t*>(&run),
                                          nullptr, nullptr);
        err != lc::kNoErr)
        return err;
    if (!IsComposed(storage))
        return lc::kNoErr;
    // In a composed story the runs have to grow by the same character. If they cannot, the
    // character is deleted again, so that text and composition keep the same length.
    if (lc::ErrCode err = GrowRunsForInsert(storage, at, 1); err != lc::kNoErr) {
        lc::IgnoreCode(DeleteStoryText(storage, at, 1), "the insertion is taken back");
        return err;
    }
    return lc::kNoErr;
}

lc::ErrCode FindMarkerByKey(HSTORELIST markers, std::int32_t key, std::int32_t* position,
                            INDEXMARKER* record)
{
    if (!position)
        return lc::Fail(lc::kErrRefused);
    std::int32_t index = -1;
    return FindMarkerRun(markers, key, &index, position, record);
}

lc::ErrCode IndexMarkerAt(HSTORELIST markers, std::int32_t position, std::int32_t* key,
                          INDEXMARKER* record)
{
    if (!key)
        return lc::Fail(lc::kErrRefused);
    *key = -1;
    const lc::ErrCode err =
        ForEachMarkerRun(markers, [&](std::int32_t, const INDEXMARKER& run, std::int32_t end) {
            // A marker stands on the last character of its run, so the run must end exactly at
            // position + 1: for position 5 that is end 6. A longer run that merely covers the
            // position ends the walk without a match, while runs of length 0 do not end it.
            if (end < position + 1)
                return false;
            if (end == position + 1 && IsIndexMarker(run)) {
                *key = run.key;
                if (record)
                    *record = run;
            }
            return end >= position + 1 && run.length > 0;
        });
    if (err != lc::kNoErr)
        return err;
    return *key == -1 ? lc::Fail(kErrStoreNoId) : lc::kNoErr;
}

lc::ErrCode DeleteIndexMarkerAt(StoryStorage* storage, std::int32_t key)
{
    if (!storage)
        return lc::Fail(lc::kErrRefused);
    if (!storage->lists[kSlotLinkMarkers])
        return lc::Fail(kErrStoreNoId);
    std::int32_t position = -1;
    if (lc::ErrCode err = FindMarkerByKey(storage->lists[kSlotLinkMarkers], key, &position, nullptr);
        err != lc::kNoErr)
        return err;
    return DeleteMarkerChar(storage, position);
}

lc::ErrCode DeleteIndexMarker(const PUBCONTEXT* ctx, std::int32_t storyId, std::int32_t key)
{
    if (!ctx)
        return lc::Fail(lc::kErrRefused);
    ReleaseStoryStorage(ctx->store, storyId);
    StoryStorage* storage = nullptr;
    if (lc::ErrCode err = OpenStoryStorage(ctx, storyId, 1, &storage); err != lc::kNoErr)
        return err;
    const lc::ErrCode err = DeleteIndexMarkerAt(storage, key);
    const lc::ErrCode closed = CloseStoryStorage(storage);
    return err != lc::kNoErr ? err : closed;
}

lc::ErrCode UpdateIndexMarker(const PUBCONTEXT* ctx, const INDEXITEM* item)
{
    // Cross-reference items have no marker in a story, so they are refused.
    if (!ctx || !item || (item->flags & kItemPageRef) == 0)
        return lc::Fail(lc::kErrRefused);
    StoryStorage* storage = nullptr;
    if (lc::ErrCode err = OpenStoryStorage(ctx, item->page.storyId, 1, &storage);
        err != lc::kNoErr)
        return err;
    lc::ErrCode err = lc::kNoErr;
    const HSTORELIST markers = storage->lists[kSlotLinkMarkers];
    std::int32_t index = -1;
    std::int32_t position = -1;
    if (!markers)
        err = lc::Fail(kErrStoreNoId);
    else
        err = FindMarkerRun(markers, item->page.markerKey, &index, &position, nullptr);
    INDEXMARKER run;
    if (err == lc::kNoErr)
        err = FSReadBytes(markers, index, 1, &run);
    if (err == lc::kNoErr) {
        // The run was read first and just these four fields are replaced, so its length and key
        // stay as they are. The item's bits move back down into the low byte, 0x0080 becoming
        // 0x0001, and the high byte of the run's flags is kept.
        run.paraCount = item->page.paraCount;
        run.flags = static_cast<std::uint16_t>((run.flags & 0xFF00) |
                                               ((item->flags >> kMarkerToItemShift) & 0x00FF));
        run.topicId = item->page.topicId;
        run.styleKey = item->page.styleKey;
        err = RewriteElementBytes(markers, index, 0, &run, sizeof run);
    }
    const lc::ErrCode closed = CloseStoryStorage(storage);
    return err != lc::kNoErr ? err : closed;
}

lc::ErrCode RemoveIndexMarkers(StoryStorage* storage)
{
    if (!storage)
        return lc::Fail(lc::kErrRefused);
    const HSTORELIST markers = storage->lists[kSlotLinkMarkers];
    if (!markers)
        return lc::kNoErr;
    // The positions are gathered before the first deletion, because deleting text changes the very
    // list being walked.
    std::vector<std::int32_t> positions;
    if (lc::ErrCode err = ForEachMarkerRun(
            markers, [&](std::int32_t, const INDEXMARKER& run, std::int32_t end) {
                // Goes by the subtype range as well, so the link markers of a generated index are
                // removed along with the index markers.
                const bool index = run.subtype == kMarkerIndexRef ||
                                   (run.subtype >= kMarkerIndexLinkFirst &&
                                    run.subtype <= kMarkerIndexLinkLast);
                if (run.kind == kMarkerKindPresent && index && run.length > 0)
                    positions.push_back(end - 1);
                return false;
            });
        err != lc::kNoErr)
        return err;
    // From the end, so that the positions before stay as they were found. A link-marker list
    // left with nothing anchored is deleted when the storage is closed.
    for (auto it = positions.rbegin(); it != positions.rend(); ++it)
        if (lc::ErrCode err = DeleteMarkerChar(storage, *it); err != lc::kNoErr)
            return err;
    return lc::kNoErr;
}

// ---- Cross-references ------------------------------------------------------------------------

lc::ErrCode OpenXrefList(HSTORE store, std::int16_t* listId, HSTORELIST* list)
{
    if (!listId || !list)
        return lc::Fail(lc::kErrRefused);
    *list = 0;
    if (*listId != -1) {
        if (lc::ErrCode err = OpenStoreList(store, *listId, 1, list); err != lc::kNoErr)
            return err;
        // The id comes from a setting and may lead to a list of another type. Such a list is
        // closed again and refused.
        if (FSGetListType(*list) != kIndexXrefType) {
            lc::IgnoreCode(CloseStoreList(list), "the list is refused");
            return lc::Fail(kErrStoreWrongType);
        }
        return lc::kNoErr;
    }
    std::int16_t id = -1;
    if (lc::ErrCode err = NewStoreList(store, kIndexXrefType, &id); err != lc::kNoErr)
        return err;
    // The caller's id is set after the new list has opened. On a failure the list is deleted and
    // *listId is still -1, so a later call starts afresh.
    if (lc::ErrCode err = OpenStoreList(store, id, 1, list); err != lc::kNoErr) {
        lc::IgnoreCode(DeleteStoreList(store, &id), "the open's failure is the answer");
        return err;
    }
    *listId = id;
    return lc::kNoErr;
}

bool XrefFlagsOfKind(std::int16_t kind, std::uint16_t* bit)
{
    if (bit)
        *bit = 0;
    if (kind < kFirstXrefKind || kind > kLastXrefKind)
        return false;
    // The first kind, 8, has no bit and gives 0. Success is therefore told by the answer and not
    // by the bit.
    if (bit)
        *bit = kXrefKindBit[kind - kFirstXrefKind];
    return true;
}

std::int16_t XrefKindOfFlags(const INDEXXREF& record)
{
    const std::uint16_t flags = record.flags;
    // Starts at the second kind, because the first one is stored as "no bit set" and is what
    // remains when nothing matches. For example, 0x0020 is entry 3 of the table and gives kind 11.
    for (std::int16_t kind = kFirstXrefKind + 1; kind <= kLastXrefKind; ++kind)
        if ((flags & kXrefKindBit[kind - kFirstXrefKind]) != 0)
            return kind;
    return kFirstXrefKind;
}

namespace {

// Builds the whole flags word from its parts, so ChangeXref replaces the old kind and styles and
// does not add to them.
lc::ErrCode XrefFlags(std::int16_t bold, std::int16_t italic, std::int16_t underline,
                      std::int16_t kind, std::uint16_t* flags)
{
    std::uint16_t bit = 0;
    if (!XrefFlagsOfKind(kind, &bit))
        return lc::Fail(lc::kErrRefused);
    *flags = static_cast<std::uint16_t>(bit | (bold ? kXrefBold : 0) | (italic ? kXrefItalic : 0) |
                                        (underline ? kXrefUnderline : 0));
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode AddXref(HSTORELIST list, std::int32_t fromId, std::int32_t toId, std::int16_t bold,
                    std::int16_t italic, std::int16_t underline, std::int16_t kind,
                    std::int32_t* id)
{
    if (id)
        *id = -1;
    if (!list || fromId == -1 || toId == -1)
        return lc::Fail(lc::kErrRefused);
    INDEXXREF record{fromId, toId, 0, 0};
    if (lc::ErrCode err = XrefFlags(bold, italic, underline, kind, &record.flags);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = FSInsertBytes(list, -2, 1, 0, &record); err != lc::kNoErr)
        return err;
    // The record was appended, so its id is read from the last element.
    if (id)
        *id = FSIdAtIndex(list, static_cast<std::int32_t>(FSGetListElementCount(list)) - 1);
    return lc::kNoErr;
}

lc::ErrCode ChangeXref(HSTORELIST list, std::int32_t recordId, std::int32_t fromId,
                       std::int32_t toId, std::int16_t bold, std::int16_t italic,
                       std::int16_t underline, std::int16_t kind)
{
    std::uint16_t flags = 0;
    if (fromId == -1 || toId == -1)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = XrefFlags(bold, italic, underline, kind, &flags); err != lc::kNoErr)
        return err;
    const std::int32_t index = FSIndexOfId(list, recordId);
    if (index < 0)
        return lc::Fail(kErrStoreNoId);
    // Source, target and flags are laid out in store byte order as the first ten bytes of the
    // record. Writing just these leaves the element in place, with its id and whatever follows the
    // flags unchanged.
    std::uint8_t fields[10];
    lc::StoreLE32(fields, static_cast<std::uint32_t>(fromId));
    lc::StoreLE32(fields + 4, static_cast<std::uint32_t>(toId));
    lc::StoreLE16(fields + 8, flags);
    return RewriteElementBytes(list, index, 0, fields, sizeof fields);
}

lc::ErrCode DeleteXref(HSTORELIST list, std::int32_t recordId)
{
    const std::int32_t index = FSIndexOfId(list, recordId);
    if (index < 0)
        return lc::Fail(kErrStoreNoId);
    return FSChangeElements(list, 1, index, 1, 0, 0);
}

// ---- The work list ---------------------------------------------------------------------------

std::int16_t ItemKind(const INDEXITEM& item)
{
    if ((item.flags & (kItemDirectory | kItemSectionHeader)) != 0)
        return 0;
    if ((item.flags & kItemXref) != 0)
        return static_cast<std::int16_t>(item.xref.kind);
    // The two sorts keep their kind differently: a cross-reference stores the number, a page
    // reference one bit per kind, moved up with the marker's other bits.
    if ((item.flags & kItemPageRef) != 0)
        return KindOfMarkerBits(static_cast<std::uint16_t>(item.flags >> kMarkerToItemShift));
    return 0;
}

bool SetItemKind(INDEXITEM* item, std::int16_t kind)
{
    if (!item || (item->flags & (kItemDirectory | kItemSectionHeader)) != 0)
        return false;
    // The allowed numbers depend on the item: a cross-reference takes the cross-reference kinds
    // and a page reference the marker kinds. A change from one sort to the other is refused and
    // leaves the item as it was.
    if ((item->flags & kItemXref) != 0) {
        if (kind < kFirstXrefKind || kind > kLastXrefKind)
            return false;
        item->xref.kind = static_cast<std::uint16_t>(kind);
        return true;
    }
    if ((item->flags & kItemPageRef) == 0 || kind < kRefCurrentPage || kind > kRefNextStyleChange)
        return false;
    item->flags = static_cast<std::uint16_t>((item->flags & ~kItemKindBits) |
                                             (kMarkerKindBit[kind] << kMarkerToItemShift));
    return true;
}

lc::ErrCode CountItemSections(std::int16_t* count)
{
    if (!count)
        return lc::Fail(lc::kErrRefused);
    *count = 0;
    std::int16_t topics = 0;
    std::int16_t groups = 0;
    if (lc::ErrCode err = CountIndexSections(&topics); err != lc::kNoErr)
        return err;
    // Group sections are numbered behind the topic sections. The limit of 32000 keeps the total
    // within 16 bits and lets loops such as the one in NextLiveSection step past the last section
    // without overflowing.
    if (lc::GetResNumber(0, kGroupSectionCountString, &groups) != lc::kNoErr || groups < 0 ||
        topics + groups > 32000)
        return lc::Fail(lc::kErrRefused);
    *count = static_cast<std::int16_t>(topics + groups);
    return lc::kNoErr;
}

lc::ErrCode CreateIndexItemList(HSTORE store, std::int16_t* listId, HSTORELIST* list)
{
    if (!listId || !list)
        return lc::Fail(lc::kErrRefused);
    *list = 0;
    // With an id the existing list is opened as it stands; the sections are built only for a new
    // one.
    if (*listId != -1)
        return OpenStoreList(store, *listId, 1, list);
    std::int16_t sections = 0;
    if (lc::ErrCode err = CountItemSections(&sections); err != lc::kNoErr)
        return err;
    // Slot 0 is taken by the directory's own count, so the slots 0 to `sections` are needed, hence
    // the + 1. If an element held 10 slots, 25 sections would need 3 elements.
    const std::int32_t directory = sections / kSectionsPerItemDirectory + 1;
    std::vector<INDEXITEM> elements(static_cast<std::size_t>(directory + sections));
    for (std::int32_t j = 0; j < directory; ++j)
        elements[static_cast<std::size_t>(j)].flags = kItemDirectory;
    elements[0].counts[0] = static_cast<std::uint16_t>(directory);
    for (std::int16_t s = 1; s <= sections; ++s) {
        // A new section counts 1, its header. The headers follow the directory in section order,
        // so with 3 directory elements section 1 is element 3.
        elements[static_cast<std::size_t>(s / kSectionsPerItemDirectory)]
            .counts[s % kSectionsPerItemDirectory] = 1;
        INDEXITEM& header = elements[static_cast<std::size_t>(directory + s - 1)];
        header.flags = kItemSectionHeader;
        header.header.section = static_cast<std::uint16_t>(s);
        char name[kSectionNameSize] = {};
        // All elements are prepared in memory first, so a missing section name fails before
        // anything is created in the store.
        if (lc::GetResString(0, kFirstSectionNameString + static_cast<std::uint32_t>(s) - 1, name,
                             sizeof name) == 0)
            return lc::Fail(kErrIndexListMalformed);
        std::memcpy(header.header.name, name, sizeof name);
    }
    std::int16_t id = -1;
    if (lc::ErrCode err = NewStoreList(store, kIndexItemType, &id); err != lc::kNoErr)
        return err;
    lc::ErrCode err = OpenStoreList(store, id, 1, list);
    if (err == lc::kNoErr)
        err = FSInsertBytes(*list, -2, static_cast<std::uint32_t>(elements.size()), 0,
                            elements.data());
    if (err != lc::kNoErr) {
        lc::IgnoreCode(CloseStoreList(list), "the new list is deleted");
        lc::IgnoreCode(DeleteStoreList(store, &id), "the creation's failure is the answer");
        return err;
    }
    *listId = id;
    return lc::kNoErr;
}

lc::ErrCode AddPageRefItem(HSTORELIST workList, HSTORELIST topicList, const INDEXITEM* item,
                           std::int16_t keepDuplicates, std::int32_t* index)
{
    std::int32_t at = -1;
    if (index)
        *index = -1;
    // An item with both reference bits is refused too, since OrderOf would read it as a
    // cross-reference.
    if (!item || (item->flags & kItemPageRef) == 0 || (item->flags & kItemXref) != 0)
        return lc::Fail(lc::kErrRefused);
    std::int16_t section = 0;
    std::int32_t position = -1;
    if (lc::ErrCode err = TopicPlace(topicList, item->page.topicId, &section, &position);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = InsertItem(workList, topicList, section, *item, keepDuplicates != 0, &at);
        err != lc::kNoErr)
        return err;
    // kNoErr together with index -1 means that the item was a duplicate and was left out.
    if (index)
        *index = at;
    return lc::kNoErr;
}

lc::ErrCode AddXrefItem(HSTORELIST workList, HSTORELIST topicList, std::int32_t fromId,
                        std::int32_t toId, std::int32_t recordId, std::int16_t bold,
                        std::int16_t italic, std::int16_t underline, std::int16_t kind,
                        std::int16_t pubNumber, std::int16_t keepDuplicates, std::int16_t added,
                        std::int32_t* index, std::int16_t* section)
{
    if (index)
        *index = -1;
    if (section)
        *section = 0;
    if (kind < kFirstXrefKind || kind > kLastXrefKind)
        return lc::Fail(lc::kErrRefused);
    std::int16_t sectionOf = 0;
    std::int32_t position = -1;
    // The item belongs to the section of the topic it starts from; the target matters only for the
    // order inside it. *section is set even when a duplicate was dropped and *index stays -1.
    if (lc::ErrCode err = TopicPlace(topicList, fromId, &sectionOf, &position); err != lc::kNoErr)
        return err;
    INDEXITEM item{};
    item.flags = static_cast<std::uint16_t>(kItemXref | (bold ? kItemBold : 0) |
                                            (italic ? kItemItalic : 0) |
                                            (underline ? kItemUnderline : 0) |
                                            (added ? kItemAdded : 0));
    item.xref.topicId = fromId;
    item.xref.targetId = toId;
    item.xref.xrefId = recordId;
    item.xref.kind = static_cast<std::uint16_t>(kind);
    item.xref.pubNumber = pubNumber;
    std::int32_t at = -1;
    if (lc::ErrCode err = InsertItem(workList, topicList, sectionOf, item, keepDuplicates != 0, &at);
        err != lc::kNoErr)
        return err;
    if (index)
        *index = at;
    if (section)
        *section = sectionOf;
    return lc::kNoErr;
}

lc::ErrCode ResortIndexItem(HSTORELIST workList, HSTORELIST topicList, std::int16_t section,
                            std::int32_t* index, std::int16_t* newSection)
{
    if (!index)
        return lc::Fail(lc::kErrRefused);
    if (newSection)
        *newSection = section;
    std::int32_t start = 0;
    std::int32_t count = 0;
    if (lc::ErrCode err = ItemSection(workList, section, &start, &count); err != lc::kNoErr)
        return err;
    // Element `start` is the header, so the index has to lie strictly behind it.
    if (*index <= start || *index >= start + count)
        return lc::Fail(kErrIndexListMalformed);
    INDEXITEM item;
    if (lc::ErrCode err = FSReadBytes(workList, *index, 1, &item); err != lc::kNoErr)
        return err;
    if (!IsItem(item))
        return lc::Fail(kErrIndexListMalformed);
    const std::int32_t topicId =
        (item.flags & kItemXref) != 0 ? item.xref.topicId : item.page.topicId;
    std::int16_t target = 0;
    std::int32_t position = -1;
    // The new place is looked up before the item is taken out, so an unknown topic fails with the
    // list unchanged.
    if (lc::ErrCode err = TopicPlace(topicList, topicId, &target, &position); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = DeleteItemAt(workList, section, *index); err != lc::kNoErr)
        return err;
    std::int32_t at = -1;
    // Inserting with keep set means that the item cannot vanish as a duplicate of one already in
    // its new place.
    if (lc::ErrCode err = InsertItem(workList, topicList, target, item, true, &at);
        err != lc::kNoErr) {
        // Put it back where it was, so that nothing is lost.
        lc::IgnoreCode(FSInsertBytes(workList, *index, 1, 0, &item), "the failure is the answer");
        lc::IgnoreCode(AddToItemSectionCount(workList, section, 1), "the same");
        return err;
    }
    *index = at;
    if (newSection)
        *newSection = target;
    return lc::kNoErr;
}

lc::ErrCode DeleteIndexItem(HSTORELIST workList, std::int16_t section, std::int32_t index)
{
    std::int32_t start = 0;
    std::int32_t count = 0;
    if (lc::ErrCode err = ItemSection(workList, section, &start, &count); err != lc::kNoErr)
        return err;
    // Index `start` is refused as well, which protects the section's header from being deleted.
    if (index <= start || index >= start + count)
        return lc::Fail(kErrIndexListMalformed);
    return DeleteItemAt(workList, section, index);
}

lc::ErrCode ItemSectionRange(HSTORELIST workList, std::int16_t section, std::int32_t* first,
                             std::int32_t* end)
{
    if (!first || !end)
        return lc::Fail(lc::kErrRefused);
    *first = -1;
    *end = -1;
    std::int32_t start = 0;
    std::int32_t count = 0;
    // The range is half open: start 5 and count 3 give first 6 and end 8, and for an empty section
    // first equals end.
    if (lc::ErrCode err = ItemSection(workList, section, &start, &count); err != lc::kNoErr)
        return err;
    *first = start + 1;
    *end = start + count;
    return lc::kNoErr;
}

lc::ErrCode ItemSectionHeader(HSTORELIST workList, std::int16_t section, std::int32_t* headerIndex,
                              std::int32_t* itemCount)
{
    if (!headerIndex || !itemCount)
        return lc::Fail(lc::kErrRefused);
    *headerIndex = -1;
    *itemCount = 0;
    std::int32_t start = 0;
    std::int32_t count = 0;
    if (lc::ErrCode err = ItemSection(workList, section, &start, &count); err != lc::kNoErr)
        return err;
    INDEXITEM header;
    if (lc::ErrCode err = FSReadBytes(workList, start, 1, &header); err != lc::kNoErr)
        return err;
    // The directory only says where the header ought to be. Checking its flag and its own section
    // number catches counts that have drifted from the elements.
    if ((header.flags & kItemSectionHeader) == 0 || header.header.section != section)
        return lc::Fail(kErrIndexListMalformed);
    *headerIndex = start;
    *itemCount = count - 1;
    return lc::kNoErr;
}

lc::ErrCode NextLiveSection(HSTORELIST workList, std::int16_t* section, std::int32_t* headerIndex)
{
    if (!section || !headerIndex)
        return lc::Fail(lc::kErrRefused);
    *headerIndex = -1;
    std::int16_t sections = 0;
    if (lc::ErrCode err = CountItemSections(&sections); err != lc::kNoErr)
        return err;
    // The search includes *section itself, so a caller that wants the following one has to pass a
    // number one higher. Values below 1 start at the first section.
    for (std::int16_t s = std::max<std::int16_t>(*section, 1); s <= sections; ++s) {
        std::int32_t start = 0;
        std::int32_t count = 0;
        if (lc::ErrCode err = ItemSection(workList, s, &start, &count); err != lc::kNoErr)
            return err;
        for (std::int32_t i = start + 1; i < start + count; ++i) {
            INDEXITEM item;
            if (lc::ErrCode err = FSReadBytes(workList, i, 1, &item); err != lc::kNoErr)
                return err;
            // Items marked as removed do not make a section live. If no live section is left,
            // *section is the last one and *headerIndex stays -1, which is how the caller tells.
            if ((item.flags & kItemRemoved) == 0) {
                *section = s;
                *headerIndex = start;
                return lc::kNoErr;
            }
        }
    }
    *section = sections;
    return lc::kNoErr;
}

// ---- Measuring -------------------------------------------------------------------------------

lc::ErrCode IndexPageOfTextPos(const PUBCONTEXT* ctx, StoryStorage* storage, std::int32_t position,
                               std::uint16_t* page, bool* master)
{
    if (!ctx || !storage || !page || !master)
        return lc::Fail(lc::kErrRefused);
    // Opens and closes the page lists for this one lookup. Their ids come from the current
    // publication's settings, so ctx has to be that publication's context.
    PageLookup pages;
    if (lc::ErrCode err = pages.Open(ctx->store); err != lc::kNoErr)
        return err;
    return pages.PageOf(storage, position, page, master);
}

lc::ErrCode MakePageRefItem(const PUBCONTEXT* ctx, StoryStorage* storage,
                            const INDEXMARKER& marker, std::int32_t after, std::uint16_t pubNumber,
                            std::uint8_t bookFlag, INDEXITEM* item)
{
    if (!ctx || !storage || !item)
        return lc::Fail(lc::kErrRefused);
    PageLookup pages;
    if (lc::ErrCode err = pages.Open(ctx->store); err != lc::kNoErr)
        return err;
    return MeasurePageRef(pages, storage, marker, after, pubNumber, bookFlag, item);
}

// ---- Collecting ------------------------------------------------------------------------------

lc::ErrCode InitIndexCollect(std::int16_t removeUnreferenced, std::int16_t book,
                             std::int16_t keepDuplicates, std::int16_t allReferences,
                             INDEXCOLLECT* collect)
{
    if (!collect)
        return lc::Fail(lc::kErrRefused);
    *collect = INDEXCOLLECT{};
    collect->removeUnreferenced = removeUnreferenced;
    collect->book = book;
    collect->keepDuplicates = keepDuplicates;
    collect->allReferences = allReferences;
    // -1 tells OpenCollectLists that the lists are yet to be created.
    collect->workListId = -1;
    collect->mergedTopicListId = -1;
    collect->pubListId = -1;
    collect->currentPubIndex = -1;
    const DocumentState& pub = CurrentPub();
    if (pub.store == 0)
        return lc::Fail(lc::kErrRefused);
    collect->store = pub.store;
    collect->bookListId = pub.settings.bookListId;
    collect->bookOptions = BookOptionsOf(&pub.settings);
    collect->defaultsStore = pub.defaultsStore;
    GetPubContext(&collect->pubContext);
    return lc::kNoErr;
}

lc::ErrCode OpenCollectLists(INDEXCOLLECT* collect)
{
    if (!collect)
        return lc::Fail(lc::kErrRefused);
    const HSTORE defaults = collect->defaultsStore;
    // The steps hang on one error code, and a failure on the way releases whatever was made so
    // far. The merged topic list is created for a book only.
    lc::ErrCode err = CreateIndexItemList(defaults, &collect->workListId, &collect->workList);
    if (err == lc::kNoErr && collect->book)
        err = OpenTopicList(defaults, &collect->mergedTopicListId, &collect->mergedTopics);
    if (err == lc::kNoErr)
        err = NewStoreList(defaults, kIndexPubType, &collect->pubListId);
    if (err == lc::kNoErr)
        err = OpenStoreList(defaults, collect->pubListId, 1, &collect->pubList);
    if (err != lc::kNoErr)
        CloseCollectLists(collect);
    return err;
}

void CloseCollectLists(INDEXCOLLECT* collect)
{
    if (!collect)
        return;
    // The publication's own lists come first; then each scratch list is closed before it is
    // deleted from the defaults store.
    ClosePubLists(collect);
    const HSTORE defaults = collect->defaultsStore;
    for (auto [list, id] : {std::pair{&collect->workList, &collect->workListId},
                            std::pair{&collect->mergedTopics, &collect->mergedTopicListId},
                            std::pair{&collect->pubList, &collect->pubListId}}) {
        lc::IgnoreCode(CloseStoreList(list), "scratch: deleted next");
        lc::IgnoreCode(DeleteStoreList(defaults, id), "scratch lists are never kept");
    }
}

lc::ErrCode CollectPubIndex(INDEXCOLLECT* collect)
{
    if (!collect || !collect->workList || !collect->pubList)
        return lc::Fail(lc::kErrRefused);
    // During a book walk the current publication changes between calls, so the store and the
    // context are fetched anew.
    collect->store = CurrentPub().store;
    GetPubContext(&collect->pubContext);
    // Taken before the counter is raised, so it is the index of the record appended next, and the
    // items of this publication point at that record.
    const auto pubNumber = static_cast<std::uint16_t>(collect->pubCounter);
    if (collect->progress)
        if (lc::ErrCode err = SetProgressRecText(collect->progress, 0, nullptr,
                                                 kCollectProgressPub, PubName(collect->store));
            err != lc::kNoErr)
            return err;
    if (lc::ErrCode err = AppendPubRecord(collect); err != lc::kNoErr)
        return err;
    ++collect->pubCounter;
    if (lc::ErrCode err = PubProgress(collect, 16); err != lc::kNoErr)
        return err;
    // A publication without a topic list has nothing to collect, but it keeps its record and its
    // progress step, so the numbering of the others does not shift.
    lc::ErrCode err = lc::kNoErr;
    if (CurrentPub().settings.indexTopicListId > 0)
        err = CollectPubBody(collect, pubNumber);
    // Closed here on success and failure alike, before the walk moves on to another publication
    // and its store.
    ClosePubLists(collect);
    if (err == lc::kNoErr && collect->progress)
        err = StepProgressRec(collect->progress, 1, 0, 0);
    return err;
}

lc::ErrCode CollectBookIndex(INDEXCOLLECT* collect)
{
    if (!collect)
        return lc::Fail(lc::kErrRefused);
    const HSTORE start = collect->store;
    bool startListed = false;
    std::int16_t nextPage = 0;
    const std::uint16_t options = collect->bookOptions;
    lc::ErrCode err = ForEachBookPub(
        start, collect->bookListId, 0, BookWalkSave::Discard, [&](const BookPubVisit& visit) {
            if (visit.isStartPub) {
                startListed = true;
                collect->currentPubIndex = collect->pubCounter;
            }
            // nextPage lives outside the visitor and carries the numbering from one publication to
            // the next. It is applied before collecting, because the page numbers are read while
            // the items are made.
            if (lc::ErrCode e = NextBookStartPage(options, &nextPage, 0, 1); e != lc::kNoErr)
                return e;
            return CollectPubIndex(collect);
        });
    // The walk has left the state of the last publication visited in *collect, so the starting one
    // is put back, also after a failure.
    collect->store = start;
    GetPubContext(&collect->pubContext);
    if (err != lc::kNoErr || startListed)
        return err;
    // The book list need not name the publication that the run began in. It then gets a record
    // without being collected, so that currentPubIndex still leads to its numbering style and
    // prefix.
    collect->currentPubIndex = collect->pubCounter;
    if ((err = AppendPubRecord(collect)) != lc::kNoErr)
        return err;
    ++collect->pubCounter;
    return lc::kNoErr;
}

lc::ErrCode CollectIndex(PROGRESSREC* progress, INDEXCOLLECT* collect)
{
    if (!collect)
        return lc::Fail(lc::kErrRefused);
    collect->progress = progress;
    lc::ErrCode err = lc::kNoErr;
    if (progress)
        err = SetProgressRecText(progress, kCollectProgressTitle, nullptr, kCollectProgressLine,
                                 nullptr);
    if (err == lc::kNoErr)
        err = OpenCollectLists(collect);
    if (err == lc::kNoErr) {
        // Without a book list the book option falls back to the current publication. Its items
        // still go through the merged topics, since collect->book stays set.
        if (collect->book && collect->bookListId != -1) {
            err = CollectBookIndex(collect);
        } else {
            collect->currentPubIndex = 0;
            err = CollectPubIndex(collect);
        }
    }
    // On failure the scratch lists are released here, so the caller has to close them only after a
    // success. The progress pointer belongs to the caller and is dropped either way.
    if (err != lc::kNoErr)
        CloseCollectLists(collect);
    collect->progress = nullptr;
    return err;
}
