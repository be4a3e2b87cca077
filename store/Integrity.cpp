// The integrity pass reads, then judges. Reading is the only part that touches the store:
//
//   1. the list table: every list id of the store with its record type, size and count, so
//      that every later "does this list exist" is a lookup and no list is opened twice;
//   2. the page and master records (their object lists and ids), the object lists (the
//      pasteboard's, each page's and master's, the extras) and the frame-content list, each
//      record summarised into an ObjectInfo; the objects anchored in the stories' text;
//   3. the ids of the transform, layer, story, page and master records.
//
// Judging works on the summaries only: no check follows a key into the store, so a cycle in
// the data can only make a walk over the summaries long, and the walks that follow links
// (thread cycles) mark every frame they pass and so take at most as many steps as there are
// frames. Nothing recurses over file data. Every list is opened read-only and closed again;
// a record is copied out of the store before any field of it is read.
#include "store/Integrity.h"

#include "store/DefaultsRecord.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/PrivateData.h"
#include "store/PubContext.h"
#include "store/Scopes.h"
#include "store/Segment.h"

#include "foundation/ItemTransform.h"
#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

constexpr std::uint8_t kStoryRecordType = 26;
// A story record holds at least its inline-object list id (at 12) and its record id (last).
constexpr std::size_t kStoryRecordMinSize = kStoryInlineListAt + 2 + 4;
// List ids are signed 16-bit values, so this is the highest id a list can have and the last one
// ReadListTable tries.
constexpr std::int16_t kLastListId = 32767;
// Bounds the buffer ForEachRecord allocates: for a list of 258-byte object records it takes 64 *
// 258 = 16512 bytes, however many records the list holds.
constexpr std::uint32_t kReadChunk = 64;   // records read at a time
// Stands for "no index" wherever a lookup returns a position in m_objects or m_objectLists. Test
// for it before indexing.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Group records: the role word at byte 40 (2 header, 1 end record) and, at byte 32, the key of
// the end record (in the header) or the record's own key (in the end record).
constexpr std::size_t kGroupEndKeyAt = 32;
constexpr std::size_t kGroupRoleAt = 40;

// The fields of the page and master records the pass reads.
constexpr std::size_t kPageObjectListAt = offsetof(PageRecord, objectListId);
// A master record embeds a whole page record, so the field's place is the sum of both offsets.
// Both records can then go through the same collector in ReadPageRecords.
constexpr std::size_t kMasterObjectListAt =
    offsetof(MasterPageRecord, page) + offsetof(PageRecord, objectListId);

// Both -1 and 0 stand for "no list". Callers test this before a lookup, so that an unset reference
// is passed over in silence and not reported as a missing list.
bool NamesList(std::int16_t id)
{
    return id != -1 && id != 0;
}

// The kinds that can take part in a thread. CheckFrames does not ask for this: there the frame
// flag and a content key are enough.
bool IsShapeKind(std::uint8_t kind)
{
    return kind == kSegKindBox || kind == kSegKindEllipse || kind == kSegKindPolygon;
}

// A stored transform reference: neither none (0, -1) nor the implicit one (-2).
bool IsStoredXformRef(std::int32_t ref)
{
    return ref != 0 && ref != kNoTransform && ref != kImplicitTransform;
}

// The values go through C variable arguments, so each must match its conversion: a std::string
// cannot be passed, and callers widen small unsigned fields with unsigned{...} for %u.
template <typename... Values>
std::string Format(const char* pattern, Values... values)
{
    // snprintf cuts the text at 255 characters and still terminates it. Descriptions of unknown
    // length are therefore joined outside as std::string, as ExpectList does with `what`.
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// Calls visit(index, record, size) for every record of the open list, reading a chunk at a
// time into a buffer of our own. The store's code when a read fails.
template <typename Visit>
lc::ErrCode ForEachRecord(HSTORELIST list, Visit&& visit)
{
    const std::size_t size = FSGetListElementSize(list);
    const std::uint32_t count = FSGetListElementCount(list);
    // Records of no size leave nothing to read, and the buffer below would be empty.
    if (size == 0)
        return lc::kNoErr;
    // One buffer serves all chunks, so the pointer given to visit is good only during that call. A
    // visitor must copy what it wants to keep.
    std::vector<std::uint8_t> buffer(size * kReadChunk);
    // A list of 150 records is read as 64, 64 and 22. The loop advances by the number actually
    // asked for, so the last chunk does not reach past the end.
    for (std::uint32_t first = 0; first < count;) {
        const std::uint32_t n = std::min(kReadChunk, count - first);
        if (lc::ErrCode err =
                FSReadBytes(list, static_cast<std::int32_t>(first), n, buffer.data());
            err != lc::kNoErr)
            return err;
        // Visits follow list order, and the index passed is the position in the whole list, not in
        // the chunk. When a later chunk fails, the records visited before it have already been
        // handed over.
        for (std::uint32_t i = 0; i < n; ++i)
            visit(static_cast<std::int32_t>(first + i), buffer.data() + i * size, size);
        first += n;
    }
    return lc::kNoErr;
}

// The record id in the last four bytes of a record.
std::int32_t TrailingId(const std::uint8_t* record, std::size_t size)
{
    // The id is found from the end of the record, so this also works for records longer than the
    // pass knows, such as stories. In a 258-byte object record it lies at 254.
    return static_cast<std::int32_t>(lc::LoadLE32At(record, size, size - 4, 0xFFFFFFFFu));
}

// ---- What the pass keeps of one page object --------------------------------------------------

enum class Home : std::uint8_t { ObjectList, FrameContents, Inline };

// A flat copy of the fields the checks need, so that judging needs no open list. Fields that
// belong to one kind keep their "none" defaults in records of other kinds, which lets a check read
// them without meeting another kind's bytes.
struct ObjectInfo {
    Home home = Home::ObjectList;
    std::int16_t listId = -1;
    // The position in the store list named by listId, used in reports. It is not the position in
    // m_objects; for an inline object it is the index of its run.
    std::int32_t index = -1;
    std::int32_t key = -1;
    std::uint8_t kind = 0;
    bool deleted = false;
    // Set when the kind, or a group record's role word, is not one the pass knows. The other
    // fields are then not to be relied on, and most checks skip the record.
    bool damaged = false;
    std::uint16_t frameFlags = 0;
    std::int32_t contentKey = -1;
    std::int32_t frameKey = -1;
    std::int32_t groupKey = -1;
    std::int32_t layerKey = -1;
    std::int32_t transformRef = kNoTransform;
    std::int32_t groupTransformRef = kNoTransform;
    std::int32_t groupEndKey = -1;
    std::uint16_t groupRole = 0;
    std::int32_t prevKey = -1;
    std::int32_t nextKey = -1;
    // Filled for text blocks only: the list and key of the linked text block. Both are needed,
    // because CheckCounterpart looks the key up in that one list.
    std::int16_t counterpartListId = -1;
    std::int32_t counterpartKey = -1;
    std::int16_t wrapListId = -1;
    std::int16_t pointListId = -1;
    std::int16_t shapeListId = -1;
};

// The key a thread link names, -1 for none. A link counts when its position is usable or its
// key names a record: one never written (all zero) or cleared ({-1, -1, 0, -1}) is none, as
// the thread code, which follows usable links only, takes it.
std::int32_t LinkKey(const SEGMENT& seg, bool next)
{
    // Starts as a cleared reference, so the tests below have defined values to look at even if the
    // call fills nothing in.
    SEGREF ref = kClearedSegRef;
    if (!GetFrameLinkRef(&seg, &ref, next) && !IsSegRefUsable(ref))
        return -1;
    // The condition covers both tests before the choice. With an unusable position, key 0 gives
    // -1, key 57 gives 57, and a cleared link gives its own key, which is already -1.
    return IsSegRefUsable(ref) || ref.key != 0 ? ref.key : -1;
}

// Summarises a 258-byte record already copied out of the store.
ObjectInfo Summarise(const std::uint8_t* bytes, Home home, std::int16_t listId,
                     std::int32_t index)
{
    // The bytes are copied into a real SEGMENT because the source may be unaligned: it points into
    // a chunk of 258-byte records or into the middle of an inline run.
    SEGMENT seg;
    std::memcpy(&seg, bytes, sizeof seg);
    ObjectInfo o;
    o.home = home;
    o.listId = listId;
    o.index = index;
    o.key = seg.key;
    o.kind = GetSegKind(seg);
    o.deleted = (seg.flags & kSegDeleted) != 0;
    // A record of kind none is accepted only when it is marked deleted. A kind beyond the last
    // known one counts as damaged whether deleted or not.
    o.damaged = o.kind > kSegKindLast || (o.kind == kSegKindNone && !o.deleted);
    o.frameFlags = seg.frameFlags;
    o.contentKey = seg.contentKey;
    o.frameKey = seg.frameKey;
    o.groupKey = seg.groupKey;
    o.layerKey = seg.layerKey;
    o.transformRef = seg.transformRef;
    o.wrapListId = seg.wrapListId;
    // Links are taken for every kind, but only shapes of the object lists have them checked, so
    // what other kinds hold there has no effect.
    o.prevKey = LinkKey(seg, false);
    o.nextKey = LinkKey(seg, true);
    // The kind decides which kind-specific part of the record is meaningful. Reading the text part
    // of a polygon, for example, would yield a list id that was never stored as one.
    if (o.kind == kSegKindText) {
        o.counterpartListId = seg.text.counterpartListId;
        o.counterpartKey = seg.text.counterpartKey;
        o.shapeListId = seg.text.frameShapeListId;
    } else if (o.kind == kSegKindPolygon) {
        o.pointListId = seg.polygon.pointListId;
    } else if (o.kind == kSegKindGroup) {
        o.groupTransformRef = seg.group.transformRef;
        o.groupEndKey = static_cast<std::int32_t>(lc::LoadLE32(bytes + kGroupEndKeyAt));
        // The role word tells the two group records apart, as they share one kind. It is kept even
        // when unknown, so that CheckRecords can print it.
        o.groupRole = lc::LoadLE16(bytes + kGroupRoleAt);
        if (o.groupRole != kGroupHeaderWord && o.groupRole != kGroupEndWord)
            o.damaged = true;
    }
    return o;
}

// Its fields are worth reading: its kind is one of ours.
bool IsUsable(const ObjectInfo& o)
{
    // Records marked deleted pass this test. Their content, point lists and transforms must still
    // count as in use: the group commands, for one, keep dissolved group records marked deleted
    // until the undo record becomes final.
    return !o.damaged;
}
// Its relations (links, group, layer) are checked: usable and not marked deleted.
bool IsLive(const ObjectInfo& o)
{
    return !o.damaged && !o.deleted;
}
// Deleted frames are included on purpose of the lookup in m_frameByKey: CheckThreadLink can then
// say that a link names a deleted frame and not merely that there is no frame. Walks that need
// live frames test IsLive as well.
bool IsThreadFrame(const ObjectInfo& o)
{
    return IsUsable(o) && IsShapeKind(o.kind) && (o.frameFlags & kFrameIsFrame) != 0;
}

// ---- Private-data blocks ---------------------------------------------------------------------

constexpr std::uint32_t kPDataHeaderSize = sizeof(PDataBlockHeader);

// The block header at `offset` of an open data list of `total` bytes, in our byte order, by
// the byte-order rule beside PDataBlockHeader: *fits is false when neither reading of it fits
// in the list. The store's code when the read fails.
lc::ErrCode ReadPDataHeader(HSTORELIST list, std::uint32_t total, std::uint32_t offset,
                            PDataBlockHeader* out, bool* fits)
{
    *fits = false;
    // The first comparison must come first: with offset beyond total the unsigned subtraction
    // would wrap to a huge number and the header would seem to fit.
    if (offset > total || total - offset < kPDataHeaderSize)
        return lc::kNoErr;
    std::uint8_t raw[kPDataHeaderSize];
    if (lc::ErrCode err =
            FSReadBytes(list, static_cast<std::int32_t>(offset), kPDataHeaderSize, raw);
        err != lc::kNoErr)
        return err;
    // The bytes left for the block's data after its header. The check above guarantees that this
    // cannot go below zero.
    const std::uint32_t room = total - offset - kPDataHeaderSize;
    PDataBlockHeader header;
    std::memcpy(&header, raw, sizeof header);
    // The first reading takes the header as it stands, and counts only when the mark is clear in
    // byte 4 and the data fits. Otherwise the swapped reading gets its chance below.
    if ((raw[4] & kPDataByteOrderMark) == 0 && header.length <= room) {
        *out = header;
        *fits = true;
        return lc::kNoErr;
    }
    // In the swapped form the two flag bytes have changed places, so the mark is looked for in
    // byte 5. All three fields are swapped before the length is judged, since an unswapped length
    // says nothing about the fit.
    if ((raw[5] & kPDataByteOrderMark) != 0) {
        header.objectId = static_cast<std::int32_t>(
            lc::ByteSwap32(static_cast<std::uint32_t>(header.objectId)));
        header.flags = lc::ByteSwap16(header.flags);
        header.length = lc::ByteSwap32(header.length);
        if (header.length <= room) {
            *out = header;
            *fits = true;
        }
    }
    // Reached with *fits false when neither reading fits. That is damage in the data and not a
    // failed read, so the code is still kNoErr and the caller does the reporting.
    return lc::kNoErr;
}

// ---- The pass ----------------------------------------------------------------------------------

struct ListInfo {
    std::uint8_t type = 0;
    std::uint16_t size = 0;
    std::uint32_t count = 0;
};

// One list of page objects that was read: its records are m_objects[first, first + count).
struct ObjectListInfo {
    // Describes a slice of m_objects by position and count, not by pointer, so it stays valid
    // while later lists make that vector grow.
    std::int16_t id = -1;
    Home home = Home::ObjectList;
    std::size_t first = 0;
    std::size_t count = 0;
    // The values are positions in m_objects, not in the store list. When a key occurs twice the
    // later record cannot be found here.
    std::unordered_map<std::int32_t, std::size_t> byKey;   // the first record of each key
};

// The record ids of a list of records, in list order and for lookup.
struct IdTable {
    // Tells an absent or unsuitable list from an empty one. CheckLayers does not look up keys when
    // this is false, while CheckTransformRef reports every stored reference.
    bool read = false;   // the list exists with the expected records
    // Keeps duplicates and order, which the set beside it loses. CheckTransforms needs the
    // position to say which record is unreferenced.
    std::vector<std::int32_t> byIndex;
    std::unordered_set<std::int32_t> ids;
};

// Returns a literal in both cases, so the result can be passed straight to a %s of Format.
const char* DeletedNote(const ObjectInfo& o)
{
    return o.deleted ? " (marked deleted)" : "";
}

// Works in strict phases: the list table, then m_objects with its slices, then the key indexes,
// then the checks. The indexes hold positions in m_objects, so nothing may be inserted into or
// removed from the middle of it, and the checks count on it no longer changing. A store failure
// ends the pass, whereas a fault in the data is added to m_faults and the pass goes on.
class IntegrityPass {
public:
    // The id lists are held by reference and the fault list by pointer, so both must outlive the
    // pass. An object serves one Run: the tables it fills are not emptied for a second.
    IntegrityPass(HSTORE store, const PubListIds& lists, std::vector<IntegrityFault>* faults)
        : m_store(store), m_ids(lists), m_faults(faults)
    {
    }

    lc::ErrCode Run(IntegritySummary* summary);

private:
    // Reading.
    lc::ErrCode ReadListTable();
    bool ExpectList(std::int16_t id, std::uint8_t type, std::size_t size, bool exactSize,
                    const std::string& what);
    template <typename Visit>
    lc::ErrCode ReadRecordsOf(std::int16_t id, std::uint8_t type, std::size_t size,
                              bool exactSize, const std::string& what, Visit&& visit);
    lc::ErrCode ReadIds(std::int16_t id, std::uint8_t type, std::size_t size,
                        const char* what, IdTable* table);
    lc::ErrCode ReadPageRecords(std::vector<std::pair<std::int16_t, std::string>>* lists);
    lc::ErrCode ReadObjectList(std::int16_t id, Home home, const std::string& what);
    lc::ErrCode ReadObjectLists();
    lc::ErrCode ReadStories();
    lc::ErrCode ReadInlineObjects(std::int16_t id);
    void IndexObjects();

    // Judging.
    void Report(IntegrityFaultKind kind, std::int16_t listId, std::int32_t index,
                std::int32_t key, std::string text);
    void Report(IntegrityFaultKind kind, const ObjectInfo& o, std::string text);
    std::size_t FindObject(std::int32_t key) const;
    const ObjectListInfo* ListById(std::int16_t id) const;
    std::size_t FindInList(std::int16_t listId, std::int32_t key) const;
    void CheckRecords();
    void CheckFrames();
    void CheckContents();
    void CheckCounterpart(const ObjectInfo& o);
    void CheckThreadLink(const ObjectInfo& o, bool next);
    void CheckLinks();
    std::size_t FollowLink(std::size_t at, bool next) const;
    void ReportCycle(std::size_t at, std::size_t to, const std::vector<std::size_t>& path,
                     bool next, std::vector<bool>* inCycle);
    void CheckThreadCycles(bool next, std::vector<bool>* inCycle);
    void CheckGroups(const ObjectListInfo& list);
    void CheckPointListRef(const ObjectInfo& o, std::int16_t id, const char* role,
                           std::unordered_set<std::int16_t>* referenced);
    void CheckPointLists();
    void CheckTransformRef(const ObjectInfo& o, std::int32_t ref, const char* role,
                           const IdTable& table, std::unordered_set<std::int32_t>* referenced);
    lc::ErrCode CheckTransforms();
    lc::ErrCode CheckLayers();
    lc::ErrCode CheckPrivateData();
    lc::ErrCode CheckDataList(std::int32_t position, const PDATAINDEX& record);
    bool ObjectExists(std::int16_t recordType, std::int32_t id) const;

    HSTORE m_store;
    const PubListIds& m_ids;
    std::vector<IntegrityFault>* m_faults;

    // Ordered by id, so unreferenced point lists are reported in ascending order of list id.
    std::map<std::int16_t, ListInfo> m_lists;
    std::vector<ObjectInfo> m_objects;
    std::vector<ObjectListInfo> m_objectLists;
    std::size_t m_contentList = kNone;   // its index in m_objectLists
    // Runs parallel to m_objects. CheckFrames sizes and fills it and CheckContents reads it, so
    // those two must run in that order.
    std::vector<bool> m_held;            // a frame holds the content record
    std::unordered_map<std::int32_t, std::size_t> m_objectByKey;   // object lists only
    std::unordered_map<std::int32_t, std::size_t> m_frameByKey;    // frames of object lists
    // Wider than m_objectByKey: frame contents and inline objects count too, because a
    // private-data block may belong to any of them.
    std::unordered_set<std::int32_t> m_anyObjectKey;                // every record read
    IdTable m_pageIds;
    IdTable m_masterIds;
    IdTable m_storyIds;
    // Gathered while the story list is read and opened only after it is closed again.
    std::vector<std::int16_t> m_inlineLists;
};

// ---- Reading -----------------------------------------------------------------------------------

lc::ErrCode IntegrityPass::ReadListTable()
{
    // The counter is an int because a 16-bit one could not pass 32767 to end the loop. The loop
    // tries every possible id, so it also finds lists that nothing refers to, which the orphan
    // check for point lists depends on.
    for (int id = 1; id <= kLastListId; ++id) {
        HSTORELIST list = 0;
        const lc::ErrCode err = FSOpenList(m_store, static_cast<std::int16_t>(id), 0, &list);
        // Only this code means that the id is unused. Any other failure ends the pass, as a list
        // left out of the table would later be reported as missing.
        if (err == kErrStoreNoList)
            continue;
        if (err != lc::kNoErr)
            return err;
        m_lists[static_cast<std::int16_t>(id)] =
            ListInfo{FSGetListType(list), FSGetListElementSize(list), FSGetListElementCount(list)};
        lc::IgnoreCode(FSCloseList(list), "opened read-only: nothing to write back");
    }
    return lc::kNoErr;
}

// Whether list `id` exists with records of `type` and `size` (at least `size` unless
// exactSize); otherwise reports what `what` names as a missing list.
bool IntegrityPass::ExpectList(std::int16_t id, std::uint8_t type, std::size_t size,
                               bool exactSize, const std::string& what)
{
    // Looks in the table alone, so it must not be called before ReadListTable has run.
    const auto found = m_lists.find(id);
    if (found == m_lists.end()) {
        Report(IntegrityFaultKind::ListMissing, id, -1, -1,
               what + Format(": list %d does not exist", id));
        return false;
    }
    const ListInfo& info = found->second;
    // With exactSize false a longer record is accepted, as for stories, whose id is read from the
    // end. A list of the wrong type or size is reported as the same kind of fault as an absent
    // one, with different text.
    if (info.type != type || (exactSize ? info.size != size : info.size < size)) {
        Report(IntegrityFaultKind::ListMissing, id, -1, -1,
               what + Format(": list %d holds records of type %u of %u bytes, not of type %u",
                             id, unsigned{info.type}, unsigned{info.size}, unsigned{type}));
        return false;
    }
    return true;
}

template <typename Visit>
lc::ErrCode IntegrityPass::ReadRecordsOf(std::int16_t id, std::uint8_t type, std::size_t size,
                                         bool exactSize, const std::string& what,
                                         Visit&& visit)
{
    // Both an unset id and an unsuitable list end here with kNoErr. The first is silent and the
    // second has been reported by ExpectList, so the caller carries on with no records.
    if (!NamesList(id) || !ExpectList(id, type, size, exactSize, what))
        return lc::kNoErr;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(m_store, id, 0, &list); err != lc::kNoErr)
        return err;
    // Closes the list on every way out, including a failed read inside ForEachRecord.
    ListCloser closer(list);
    return ForEachRecord(list, visit);
}

lc::ErrCode IntegrityPass::ReadIds(std::int16_t id, std::uint8_t type, std::size_t size,
                                   const char* what, IdTable* table)
{
    // The order matters: an unset id stops the test before ExpectList could report it. A list that
    // exists but is empty still counts as read, so every key looked up in it is missing.
    table->read = NamesList(id) && ExpectList(id, type, size, true, what);
    if (!table->read)
        return lc::kNoErr;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(m_store, id, 0, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    return ForEachRecord(list, [&](std::int32_t, const std::uint8_t* record, std::size_t n) {
        const std::int32_t recordId = TrailingId(record, n);
        table->byIndex.push_back(recordId);
        table->ids.insert(recordId);
    });
}

// The page and master records: their ids, and the object lists they name.
lc::ErrCode IntegrityPass::ReadPageRecords(std::vector<std::pair<std::int16_t, std::string>>* lists)
{
    // Builds the visitor for either kind of record. The inner lambda copies the table pointer,
    // offset and description, because it is used after this call has returned and references to
    // the parameters would dangle.
    auto collect = [lists](IdTable* table, std::size_t listAt, const char* what) {
        return [=](std::int32_t index, const std::uint8_t* record, std::size_t size) {
            const std::int32_t id = TrailingId(record, size);
            table->read = true;
            table->byIndex.push_back(id);
            table->ids.insert(id);
            const auto objects =
                static_cast<std::int16_t>(lc::LoadLE16At(record, size, listAt, 0xFFFF));
            // The list is only noted here, with a description naming the record by its position
            // and not by its id. ReadObjectLists opens it after both record lists are closed.
            if (NamesList(objects))
                lists->emplace_back(objects, Format("%s %d's object list", what, index));
        };
    };
    // Pages come before masters, and that order carries over to the object lists and so to
    // m_objects. It decides which record the key index finds when two lists use the same key.
    if (lc::ErrCode err = ReadRecordsOf(m_ids.pageList, kPageRecordType, sizeof(PageRecord),
                                        true, "the state record's page list",
                                        collect(&m_pageIds, kPageObjectListAt, "page record"));
        err != lc::kNoErr)
        return err;
    return ReadRecordsOf(m_ids.masterList, kMasterPageRecordType, sizeof(MasterPageRecord), true,
                         "the state record's master-page list",
                         collect(&m_masterIds, kMasterObjectListAt, "master record"));
}

lc::ErrCode IntegrityPass::ReadObjectList(std::int16_t id, Home home, const std::string& what)
{
    if (!ExpectList(id, kSegmentRecordType, sizeof(SEGMENT), true, what))
        return lc::kNoErr;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(m_store, id, 0, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    ObjectListInfo info;
    info.id = id;
    info.home = home;
    // Taken before the first record is added, so that this and the count computed after the read
    // describe exactly this list's slice.
    info.first = m_objects.size();
    const lc::ErrCode err =
        ForEachRecord(list, [&](std::int32_t index, const std::uint8_t* record, std::size_t) {
            // The current size is the position the record is about to take, so the key must be
            // entered before the push. emplace leaves an earlier record with the same key in
            // place.
            info.byKey.emplace(TrailingId(record, sizeof(SEGMENT)), m_objects.size());
            m_objects.push_back(Summarise(record, home, id, index));
        });
    info.count = m_objects.size() - info.first;
    // The size before the push is the index this entry will have in m_objectLists. If the list is
    // never read, m_contentList stays kNone.
    if (home == Home::FrameContents)
        m_contentList = m_objectLists.size();
    m_objectLists.push_back(std::move(info));
    return err;
}

lc::ErrCode IntegrityPass::ReadObjectLists()
{
    std::vector<std::pair<std::int16_t, std::string>> lists;
    // An unset pasteboard id is entered like any other and dropped by the NamesList test in the
    // loop.
    lists.emplace_back(m_ids.pasteboardList, "the state record's pasteboard list");
    if (lc::ErrCode err = ReadPageRecords(&lists); err != lc::kNoErr)
        return err;
    for (const std::int16_t id : m_ids.extraObjectLists)
        lists.emplace_back(id, "an open page's object list");

    // A list can be named more than once, for instance by a page record and as an open page's
    // list. If the records name 5 and 7 and the extras 7 again, list 7 is read once, under the
    // page record's description; a second reading would enter its objects twice.
    std::unordered_set<std::int16_t> read;
    for (const auto& [id, what] : lists) {
        if (!NamesList(id) || !read.insert(id).second)
            continue;
        if (lc::ErrCode err = ReadObjectList(id, Home::ObjectList, what); err != lc::kNoErr)
            return err;
    }
    const std::int16_t contents = m_ids.frameContentList;
    if (!NamesList(contents))
        return lc::kNoErr;
    // Reading the list again as contents would put its records into m_objects twice. It stays an
    // object list, so m_contentList remains kNone and each frame with a content key is reported in
    // CheckFrames as well.
    if (read.count(contents) != 0) {
        Report(IntegrityFaultKind::ListMissing, contents, -1, -1,
               Format("the state record's frame-content list: list %d is a page's object list",
                      contents));
        return lc::kNoErr;
    }
    return ReadObjectList(contents, Home::FrameContents, "the state record's frame-content list");
}

// The story ids, then the objects anchored in the stories' text.
lc::ErrCode IntegrityPass::ReadStories()
{
    // The visitor stores ids and list numbers only. Opening the inline lists from inside it would
    // mix their reading with the walk of the story list.
    if (lc::ErrCode err = ReadRecordsOf(
            m_ids.storyList, kStoryRecordType, kStoryRecordMinSize, false,
            "the state record's story list",
            [this](std::int32_t, const std::uint8_t* record, std::size_t size) {
                m_storyIds.read = true;
                // The story ids are kept for ObjectExists, which checks the private data attached
                // to stories.
                m_storyIds.ids.insert(TrailingId(record, size));
                const auto runs = static_cast<std::int16_t>(
                    lc::LoadLE16At(record, size, kStoryInlineListAt, 0xFFFF));
                if (NamesList(runs))
                    m_inlineLists.push_back(runs);
            });
        err != lc::kNoErr)
        return err;
    for (const std::int16_t id : m_inlineLists) {
        if (lc::ErrCode err = ReadInlineObjects(id); err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

// The objects of one inline-object list. A story's own lists are the story code's to check:
// one that is missing or of another type is passed over.
lc::ErrCode IntegrityPass::ReadInlineObjects(std::int16_t id)
{
    // The run size must match exactly, since the object is read at a fixed offset inside the run.
    const auto found = m_lists.find(id);
    if (found == m_lists.end() || found->second.type != kInlineRunRecordType ||
        found->second.size != kInlineRunSize)
        return lc::kNoErr;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(m_store, id, 0, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    return ForEachRecord(list, [&](std::int32_t index, const std::uint8_t* run, std::size_t) {
        // Runs whose present byte is zero hold no object and are skipped, but still count in the
        // index, so a reported index is the run's place in its list. Inline objects get no entry
        // in m_objectLists, hence FindInList and ListById cannot reach them.
        if (run[kInlineRunPresentAt] != 0)
            m_objects.push_back(Summarise(run + kInlineRunSegmentAt, Home::Inline, id, index));
    });
}

void IntegrityPass::IndexObjects()
{
    // Must run after all lists and stories are read, as objects added later would be missing from
    // every index.
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        const ObjectInfo& o = m_objects[i];
        m_anyObjectKey.insert(o.key);
        if (o.home != Home::ObjectList)
            continue;
        // Damaged records are entered too. A thread link to one is then described as naming
        // something that is no frame, and not as naming no object.
        m_objectByKey.emplace(o.key, i);
        if (IsThreadFrame(o))
            m_frameByKey.emplace(o.key, i);
    }
}

// ---- Judging -----------------------------------------------------------------------------------

void IntegrityPass::Report(IntegrityFaultKind kind, std::int16_t listId, std::int32_t index,
                           std::int32_t key, std::string text)
{
    // All faults pass through here, so their order in the result is the order in which the checks
    // run.
    m_faults->push_back(IntegrityFault{kind, listId, index, key, std::move(text)});
}

// Takes the place and key from the summary, so the fault points at the record holding the bad
// reference and not at the record it names.
void IntegrityPass::Report(IntegrityFaultKind kind, const ObjectInfo& o, std::string text)
{
    Report(kind, o.listId, o.index, o.key, std::move(text));
}

std::size_t IntegrityPass::FindObject(std::int32_t key) const
{
    const auto found = m_objectByKey.find(key);
    return found == m_objectByKey.end() ? kNone : found->second;
}

// Covers the object lists and the frame-content list, the ones with an entry. The pointer goes
// into m_objectLists and is good only while no list is added.
const ObjectListInfo* IntegrityPass::ListById(std::int16_t id) const
{
    for (const ObjectListInfo& list : m_objectLists) {
        if (list.id == id)
            return &list;
    }
    return nullptr;
}

// The key is looked up in the named list alone: the same key in another list does not satisfy the
// reference.
std::size_t IntegrityPass::FindInList(std::int16_t listId, std::int32_t key) const
{
    const ObjectListInfo* list = ListById(listId);
    if (!list)
        return kNone;
    const auto found = list->byKey.find(key);
    return found == list->byKey.end() ? kNone : found->second;
}

void IntegrityPass::CheckRecords()
{
    // This check includes deleted and inline records. The other checks skip damaged records, so
    // this is where such a record gets its own report.
    for (const ObjectInfo& o : m_objects) {
        if (!o.damaged)
            continue;
        if (o.kind == kSegKindGroup)
            Report(IntegrityFaultKind::RecordDamaged, o,
                   Format("a group record whose role word is %u%s", unsigned{o.groupRole},
                          DeletedNote(o)));
        else
            Report(IntegrityFaultKind::RecordDamaged, o,
                   Format("a record of kind %u%s", unsigned{o.kind}, DeletedNote(o)));
    }
}

// Every frame's content key names a record of the frame-content list that names the frame.
void IntegrityPass::CheckFrames()
{
    // Reset here to match m_objects, with nothing held until a frame proves otherwise.
    m_held.assign(m_objects.size(), false);
    for (const ObjectInfo& o : m_objects) {
        // Deleted frames are examined as well, because they still hold their content. Without them
        // the content of a deleted frame would be reported as an orphan.
        if (o.home == Home::Inline || !IsUsable(o) || (o.frameFlags & kFrameIsFrame) == 0 ||
            o.contentKey == -1)
            continue;
        if (m_contentList == kNone) {
            Report(IntegrityFaultKind::FrameContentMissing, o,
                   Format("it holds content %d, but the publication has no frame-content list",
                          o.contentKey));
            continue;
        }
        const std::size_t c = FindInList(m_objectLists[m_contentList].id, o.contentKey);
        if (c == kNone) {
            Report(IntegrityFaultKind::FrameContentMissing, o,
                   Format("its content key %d names no record of the frame-content list %d",
                          o.contentKey, m_objectLists[m_contentList].id));
            continue;
        }
        // Marked before the back reference is judged, so one broken pair yields one fault. If
        // frame 12 holds content 40 and content 40 names frame 15, the frame is reported as not
        // named back, but the content is not called an orphan too.
        m_held[c] = true;
        if (m_objects[c].frameKey != o.key)
            Report(IntegrityFaultKind::FrameContentNotBack, o,
                   Format("its content %d names %d as its frame", o.contentKey,
                          m_objects[c].frameKey));
    }
}

// Every record of the frame-content list is held by a frame.
void IntegrityPass::CheckContents()
{
    if (m_contentList == kNone)
        return;
    const ObjectListInfo& list = m_objectLists[m_contentList];
    for (std::size_t i = list.first; i < list.first + list.count; ++i) {
        const ObjectInfo& c = m_objects[i];
        // A deleted content is still reported when no frame holds it, with the note that it is
        // deleted. Only damaged ones are left out here.
        if (!IsUsable(c) || m_held[i])
            continue;
        // This lookup serves the explanation alone; the verdict came from m_held. It separates a
        // key of -1, a key that names no object, and a frame that holds some other content.
        const std::size_t frame = c.frameKey == -1 ? kNone : FindObject(c.frameKey);
        std::string why =
            c.frameKey == -1 ? std::string("its containing-frame key is -1")
            : frame == kNone
                ? Format("its containing-frame key %d names no object", c.frameKey)
                : Format("its frame %d holds %d", c.frameKey, m_objects[frame].contentKey);
        Report(IntegrityFaultKind::ContentOrphan, c,
               Format("no frame holds this content%s; ", DeletedNote(c)) + why);
    }
}

// A text block's link words name a text block that names it back.
void IntegrityPass::CheckCounterpart(const ObjectInfo& o)
{
    if (o.kind != kSegKindText || !NamesList(o.counterpartListId))
        return;
    // Tested apart from the key, so that the report can tell an unknown list from a key the list
    // lacks.
    if (!ListById(o.counterpartListId)) {
        Report(IntegrityFaultKind::CounterpartMissing, o,
               Format("its counterpart link names list %d, none of the publication's object "
                      "lists",
                      o.counterpartListId));
        return;
    }
    const std::size_t t = FindInList(o.counterpartListId, o.counterpartKey);
    if (t == kNone) {
        Report(IntegrityFaultKind::CounterpartMissing, o,
               Format("its counterpart link names key %d, which list %d does not hold",
                      o.counterpartKey, o.counterpartListId));
        return;
    }
    const ObjectInfo& target = m_objects[t];
    // The caller passes only live records, so here a live text block points at a deleted one.
    if (target.deleted) {
        Report(IntegrityFaultKind::CounterpartMissing, o,
               Format("its counterpart %d of list %d is marked deleted", target.key,
                      target.listId));
        return;
    }
    if (target.damaged)
        return;   // reported as damaged
    // List and key must both match. If block 30 of list 5 names key 44 of list 6, then block 44
    // must name key 30 of list 5; naming key 30 of another list is a fault.
    if (target.kind != kSegKindText || target.counterpartListId != o.listId ||
        target.counterpartKey != o.key)
        Report(IntegrityFaultKind::CounterpartNotBack, o,
               Format("its counterpart %d of list %d links to key %d of list %d", target.key,
                      target.listId, target.counterpartKey, target.counterpartListId));
}

// A link names a frame of an object list whose opposite link names this object.
void IntegrityPass::CheckThreadLink(const ObjectInfo& o, bool next)
{
    const std::int32_t key = next ? o.nextKey : o.prevKey;
    if (key == -1)
        return;
    const char* side = next ? "next" : "previous";
    // Uses the index of frames, not of all objects. The second lookup below only chooses between
    // two wordings of the same fault.
    const auto found = m_frameByKey.find(key);
    if (found == m_frameByKey.end()) {
        Report(IntegrityFaultKind::ThreadLinkMissing, o,
               FindObject(key) == kNone
                   ? Format("its %s link names %d, which is no object of the object lists",
                            side, key)
                   : Format("its %s link names %d, which is no frame", side, key));
        return;
    }
    const ObjectInfo& target = m_objects[found->second];
    if (target.deleted) {
        Report(IntegrityFaultKind::ThreadLinkMissing, o,
               Format("its %s link names frame %d, which is marked deleted", side, key));
        return;
    }
    // The opposite side must answer: if frame 8 has next link 9, the previous link of 9 must be 8.
    // A cleared link on that side gives -1 and is reported with that number.
    const std::int32_t back = next ? target.prevKey : target.nextKey;
    if (back != o.key)
        Report(IntegrityFaultKind::ThreadLinkNotBack, o,
               Format("its %s link names frame %d, whose %s link names %d", side, key,
                      next ? "previous" : "next", back));
}

void IntegrityPass::CheckLinks()
{
    for (const ObjectInfo& o : m_objects) {
        // Inline objects are left out here. Frame contents go on to the counterpart check but not
        // to the thread check below.
        if (o.home == Home::Inline || !IsLive(o))
            continue;
        CheckCounterpart(o);
        // Asks for the kind but not the frame flag, so a shape that has lost the flag and still
        // carries links is examined as well.
        if (o.home == Home::ObjectList && IsShapeKind(o.kind)) {
            CheckThreadLink(o, false);
            CheckThreadLink(o, true);
        }
    }
}

// The live frame that the frame at `at` links to on that side, kNone when none.
std::size_t IntegrityPass::FollowLink(std::size_t at, bool next) const
{
    const std::int32_t key = next ? m_objects[at].nextKey : m_objects[at].prevKey;
    if (key == -1)
        return kNone;
    const auto found = m_frameByKey.find(key);
    // Missing and deleted targets end the chain without a report, since CheckThreadLink has
    // already reported them. Without this the walk would go on through frames that are no longer
    // part of a thread.
    if (found == m_frameByKey.end() || !IsLive(m_objects[found->second]))
        return kNone;
    return found->second;
}

void IntegrityPass::ReportCycle(std::size_t at, std::size_t to,
                                const std::vector<std::size_t>& path, bool next,
                                std::vector<bool>* inCycle)
{
    // The search succeeds because the caller comes here only when `to` is marked as being on this
    // very path.
    const auto from = std::find(path.begin(), path.end(), to);
    // Works only because the walk along the next links runs first and fills inCycle. A cycle that
    // exists in the previous links alone has no marks and is still reported.
    if (!next && (*inCycle)[to])
        return;   // the same chain, already reported along its next links
    if (next) {
        // Only the frames of the loop are marked, not those leading into it. With path 4, 7, 9 and
        // a link from 9 back to 7, frames 7 and 9 are marked and the count is 2.
        for (auto p = from; p != path.end(); ++p)
            (*inCycle)[*p] = true;
    }
    // The fault is attached to the frame whose link closes the loop, and the text names the frame
    // it returns to.
    Report(IntegrityFaultKind::ThreadCycle, m_objects[at],
           Format("following %s links comes back to frame %d; the cycle holds %d frames",
                  next ? "next" : "previous", m_objects[to].key,
                  static_cast<int>(path.end() - from)));
}

// Follows the links of every chain once: each frame is passed at most once, so the walk
// ends however the links are damaged.
void IntegrityPass::CheckThreadCycles(bool next, std::vector<bool>* inCycle)
{
    // kOnPath means passed in the current chain and kDone passed in an earlier one. The difference
    // is what tells a cycle from two chains that run together.
    enum : std::uint8_t { kUnseen, kOnPath, kDone };
    std::vector<std::uint8_t> state(m_objects.size(), kUnseen);
    std::vector<std::size_t> path;
    for (std::size_t start = 0; start < m_objects.size(); ++start) {
        const ObjectInfo& o = m_objects[start];
        // A chain may be entered in its middle, wherever its first frame stands in m_objects. The
        // frames before that point are walked later and stop where they meet it.
        if (state[start] != kUnseen || o.home != Home::ObjectList || !IsThreadFrame(o) ||
            !IsLive(o))
            continue;
        path.clear();
        for (std::size_t at = start;;) {
            state[at] = kOnPath;
            path.push_back(at);
            const std::size_t to = FollowLink(at, next);
            // Reaching a finished frame ends the walk without a report: whatever follows was
            // walked before, and a cycle there has been dealt with.
            if (to == kNone || state[to] == kDone)
                break;
            if (state[to] == kOnPath) {
                ReportCycle(at, to, path, next, inCycle);
                break;
            }
            at = to;
        }
        // Must be done before the next start. A frame left as kOnPath would make a later chain
        // that joins this one look like a cycle.
        for (const std::size_t p : path)
            state[p] = kDone;
    }
}

// The runs of the groups of one object list, in stacking order. Proxies of frame content
// (frame flag bit 1) are passed over, as every group walk passes them over; a deleted end
// record of the open run closes it (the group is being dissolved).
void IntegrityPass::CheckGroups(const ObjectListInfo& list)
{
    // Only one run can be open, because groups do not nest. A sound group looks like this: header
    // 20 with byte 32 = 23, members with group key 20, end record 23 with group key 20 and byte 32
    // = 23.
    std::size_t header = kNone;   // the open run's header
    for (std::size_t i = list.first; i < list.first + list.count; ++i) {
        const ObjectInfo& o = m_objects[i];
        if (o.damaged || (o.frameFlags & kFrameIsContent) != 0)
            continue;
        const bool open = header != kNone;
        // Compared with the header's group key, not its own key. An object with group key -1
        // inside an open run is not in the run and is not reported either.
        const bool inRun = open && o.groupKey == m_objects[header].groupKey;
        const bool isHeader = o.kind == kSegKindGroup && o.groupRole == kGroupHeaderWord;
        const bool isEnd = o.kind == kSegKindGroup && o.groupRole == kGroupEndWord;
        // Deleted headers open no run and deleted members are ignored. Closing the run at a
        // deleted end record keeps a dissolving group from being reported as having no end; its
        // keys are not compared.
        if (o.deleted) {
            if (isEnd && inRun)
                header = kNone;
            continue;
        }
        if (isHeader) {
            if (inRun) {
                Report(IntegrityFaultKind::GroupHeaderInOwnRun, o,
                       Format("a second header of group %d inside the run of the header at %d",
                              o.groupKey, m_objects[header].index));
                // The first header stays the open one, so the following members and the end record
                // are still judged against it.
                continue;
            }
            // A header of another group cuts the open run short. The old header takes the fault
            // and the new one becomes the open run, so each unfinished run is reported once.
            if (open)
                Report(IntegrityFaultKind::GroupWithoutEnd, m_objects[header],
                       Format("the run of group %d has no end record before the header at %d",
                              m_objects[header].groupKey, o.index));
            header = i;
        } else if (isEnd) {
            if (!inRun) {
                Report(IntegrityFaultKind::GroupEndWithoutHeader, o,
                       Format("an end record of group %d outside any run of that group",
                              o.groupKey));
                // An end record of some other group leaves the open run as it is, so the run can
                // still meet its own end record.
                continue;
            }
            // Two separate comparisons, as either record may hold the wrong key: the first fault
            // is put on the header, the second on the end record.
            const ObjectInfo& h = m_objects[header];
            if (h.groupEndKey != o.key)
                Report(IntegrityFaultKind::GroupEndKeyMismatch, h,
                       Format("its byte 32 names %d; its end record is %d", h.groupEndKey,
                              o.key));
            if (o.groupEndKey != o.key)
                Report(IntegrityFaultKind::GroupEndKeyMismatch, o,
                       Format("its byte 32 is %d, not its own key", o.groupEndKey));
            // The run closes even when the keys disagree, because the group key already showed
            // that the two belong together.
            header = kNone;
        } else if (o.groupKey != -1 && !inRun) {
            Report(IntegrityFaultKind::GroupMemberOutsideRun, o,
                   Format("its group key %d names no header of the run it stands in",
                          o.groupKey));
        }
    }
    // A run still open when the list ends had no later header to report it in the loop.
    if (header != kNone)
        Report(IntegrityFaultKind::GroupWithoutEnd, m_objects[header],
               Format("the run of group %d has no end record", m_objects[header].groupKey));
}

void IntegrityPass::CheckPointListRef(const ObjectInfo& o, std::int16_t id, const char* role,
                                      std::unordered_set<std::int16_t>* referenced)
{
    if (!NamesList(id))
        return;
    // Noted before the list is examined, so a reference counts even when it is reported below. A
    // list of the wrong type causes no second fault, since the orphan check looks at point lists
    // only.
    referenced->insert(id);
    const auto found = m_lists.find(id);
    if (found == m_lists.end())
        Report(IntegrityFaultKind::PointListMissing, o,
               Format("its %s names list %d, which does not exist", role, id));
    else if (found->second.type != kPointRecordType || found->second.size != kPointRecordSize)
        Report(IntegrityFaultKind::PointListMissing, o,
               Format("its %s names list %d, a list of record type %u", role, id,
                      unsigned{found->second.type}));
}

void IntegrityPass::CheckPointLists()
{
    // Collects over all objects first; only then can a list be called unreferenced. Deleted and
    // inline objects count as referring to their lists, damaged records do not.
    std::unordered_set<std::int16_t> referenced;
    for (const ObjectInfo& o : m_objects) {
        if (!IsUsable(o))
            continue;
        // Every kind may carry a wrap boundary, while the two below belong to one kind each.
        CheckPointListRef(o, o.wrapListId, "text-wrap boundary", &referenced);
        if (o.kind == kSegKindPolygon)
            CheckPointListRef(o, o.pointListId, "point list", &referenced);
        if (o.kind == kSegKindText)
            CheckPointListRef(o, o.shapeListId, "frame shape", &referenced);
    }
    for (const auto& [id, info] : m_lists) {
        if (info.type == kPointRecordType && referenced.count(id) == 0)
            Report(IntegrityFaultKind::PointListOrphan, id, -1, -1,
                   Format("a list of %u points that no object references", info.count));
    }
}

void IntegrityPass::CheckTransformRef(const ObjectInfo& o, std::int32_t ref, const char* role,
                                      const IdTable& table,
                                      std::unordered_set<std::int32_t>* referenced)
{
    if (!IsStoredXformRef(ref))
        return;
    // Must come before the return for inline objects: their reference keeps a transform record
    // from being called an orphan, although its absence is not a fault for them.
    referenced->insert(ref);
    if (o.home == Home::Inline)
        return;   // its transform travels in its run
    // Without a readable transform list each stored reference is a fault of its own, in addition
    // to any report about the list itself.
    if (!table.read)
        Report(IntegrityFaultKind::TransformMissing, o,
               Format("its %s %d names a record, but the publication has no transform list",
                      role, ref));
    else if (table.ids.count(ref) == 0)
        Report(IntegrityFaultKind::TransformMissing, o,
               Format("its %s %d names no record of the transform list %d", role, ref,
                      m_ids.transformList));
}

lc::ErrCode IntegrityPass::CheckTransforms()
{
    IdTable table;
    if (lc::ErrCode err = ReadIds(m_ids.transformList, kSegXformRecordType, sizeof(SEGXFORM),
                                  "the state record's transform list", &table);
        err != lc::kNoErr)
        return err;
    std::unordered_set<std::int32_t> referenced;
    for (const ObjectInfo& o : m_objects) {
        if (!IsUsable(o))
            continue;
        CheckTransformRef(o, o.transformRef, "transform", table, &referenced);
        // A group record has two transform fields, the common one and its own. Both must be
        // counted, or the record named by the second would look unreferenced.
        if (o.kind == kSegKindGroup)
            CheckTransformRef(o, o.groupTransformRef, "group transform", table, &referenced);
    }
    for (std::size_t i = 0; i < table.byIndex.size(); ++i) {
        // Runs after all references are gathered. Two records with the same id are both taken as
        // referenced, since the match is by id.
        if (referenced.count(table.byIndex[i]) == 0)
            Report(IntegrityFaultKind::TransformOrphan, m_ids.transformList,
                   static_cast<std::int32_t>(i), table.byIndex[i],
                   "a transform record that no object references");
    }
    return lc::kNoErr;
}

lc::ErrCode IntegrityPass::CheckLayers()
{
    IdTable layers;
    if (lc::ErrCode err = ReadIds(m_ids.layerList, kLayerRecordType, sizeof(LAYERREC),
                                  "the state record's layer list", &layers);
        err != lc::kNoErr)
        return err;
    for (const ObjectInfo& o : m_objects) {
        // Frame contents are checked along with the page objects. Deleted records are not, and the
        // key for "no layer" is accepted as it stands.
        if (o.home == Home::Inline || !IsLive(o) || o.layerKey == kNoLayerKey)
            continue;
        // Tested first and without regard to the layer list, because this key names no layer and
        // is wrong in a stored record whether or not the list could be read.
        if (o.layerKey == kMovingLayerKey)
            Report(IntegrityFaultKind::LayerMissing, o,
                   "it still carries the layer key -2 that marks objects being moved");
        else if (layers.read && layers.ids.count(o.layerKey) == 0)
            Report(IntegrityFaultKind::LayerMissing, o,
                   Format("its layer key %d names no layer of list %d", o.layerKey,
                          m_ids.layerList));
    }
    return lc::kNoErr;
}

bool IntegrityPass::ObjectExists(std::int16_t recordType, std::int32_t id) const
{
    // The id is ignored for the publication, of which there is one. A record type not listed here
    // gives false, so its blocks are reported as naming something that does not exist.
    switch (recordType) {
    case kPDataPublication: return true;
    case kPDataPageObject: return m_anyObjectKey.count(id) != 0;
    case kPDataPage: return m_pageIds.ids.count(id) != 0;
    case kPDataMasterPage: return m_masterIds.ids.count(id) != 0;
    case kPDataStory: return m_storyIds.ids.count(id) != 0;
    default: return false;
    }
}

// The blocks of one index record's data list, header by header; each header moves the
// offset on by at least its own size, so the walk ends.
lc::ErrCode IntegrityPass::CheckDataList(std::int32_t position, const PDATAINDEX& record)
{
    const std::int16_t indexId = m_ids.pdataIndexList;
    const std::int16_t dataId = record.dataListId;
    const auto found = m_lists.find(dataId);
    // Elements of one byte are required because the walk below uses element positions as byte
    // offsets and the element count as the length in bytes.
    if (!NamesList(dataId) || found == m_lists.end() ||
        found->second.type != kPDataListRecordType || found->second.size != 1) {
        Report(IntegrityFaultKind::PDataListDamaged, indexId, position, record.recordId,
               Format("its data list %d is no list of private data", dataId));
        return lc::kNoErr;
    }
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(m_store, dataId, 0, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    const std::uint32_t total = found->second.count;
    for (std::uint32_t offset = 0; offset < total;) {
        PDataBlockHeader header{};
        bool fits = false;
        if (lc::ErrCode err = ReadPDataHeader(list, total, offset, &header, &fits);
            err != lc::kNoErr)
            return err;
        if (!fits) {
            // The walk stops here, because without a valid length the start of the next block is
            // unknown. Blocks before this point have already been judged.
            Report(IntegrityFaultKind::PDataListDamaged, indexId, position, record.recordId,
                   Format("its data list %d is damaged at byte %u", dataId, offset));
            return lc::kNoErr;
        }
        if (!ObjectExists(record.key.recordType, header.objectId))
            Report(IntegrityFaultKind::PDataObjectMissing, indexId, position, header.objectId,
                   Format("a block of data list %d names object %d of record type %d, which "
                          "does not exist",
                          dataId, header.objectId, record.key.recordType));
        // ReadPDataHeader accepted the length only if it fits in what is left, so the sum cannot
        // pass total or wrap round. A block that ends the list exactly makes offset equal to total
        // and ends the loop.
        offset += kPDataHeaderSize + header.length;
    }
    return lc::kNoErr;
}

lc::ErrCode IntegrityPass::CheckPrivateData()
{
    // The index records are copied first, so the index list is closed again before any data list
    // is opened.
    std::vector<PDATAINDEX> records;
    if (lc::ErrCode err = ReadRecordsOf(
            m_ids.pdataIndexList, kPDataIndexRecordType, sizeof(PDATAINDEX), true,
            "the state record's private-data index",
            [&](std::int32_t, const std::uint8_t* bytes, std::size_t) {
                PDATAINDEX record;
                std::memcpy(&record, bytes, sizeof record);
                records.push_back(record);
            });
        err != lc::kNoErr)
        return err;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (lc::ErrCode err = CheckDataList(static_cast<std::int32_t>(i), records[i]);
            err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

lc::ErrCode IntegrityPass::Run(IntegritySummary* summary)
{
    // Faults from an earlier call are dropped even if this one then fails. After an error the list
    // holds what was found up to that point.
    m_faults->clear();
    // Has to come first, as every later step decides from this table whether a list exists.
    if (lc::ErrCode err = ReadListTable(); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ReadObjectLists(); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ReadStories(); err != lc::kNoErr)
        return err;
    // Stands between reading and judging: it needs the complete m_objects, and the link and
    // private-data checks need its indexes.
    IndexObjects();

    CheckRecords();
    CheckFrames();
    CheckContents();
    CheckLinks();
    std::vector<bool> inCycle(m_objects.size(), false);
    // The next links go first because the second walk uses the marks to stay silent about the same
    // cycles seen from the other side.
    CheckThreadCycles(true, &inCycle);
    CheckThreadCycles(false, &inCycle);
    for (const ObjectListInfo& list : m_objectLists) {
        // Group runs are a matter of stacking order in an object list. Frame contents carry their
        // frame's group key but stand in a list without header and end records.
        if (list.home == Home::ObjectList)
            CheckGroups(list);
    }
    CheckPointLists();
    if (lc::ErrCode err = CheckTransforms(); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = CheckLayers(); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = CheckPrivateData(); err != lc::kNoErr)
        return err;

    // Written only when the whole pass succeeded; after an error the caller's summary is
    // untouched. Its object count includes frame contents but not inline objects, which have no
    // entry in m_objectLists.
    if (summary) {
        summary->objectLists = static_cast<std::int32_t>(m_objectLists.size());
        summary->objects = 0;
        for (const ObjectListInfo& list : m_objectLists)
            summary->objects += static_cast<std::int32_t>(list.count);
    }
    return lc::kNoErr;
}

std::int16_t WordOf(const std::vector<std::uint8_t>& record, std::size_t at)
{
    // A field the record is too short for names no list.
    return static_cast<std::int16_t>(lc::LoadLE16At(record.data(), record.size(), at, 0xFFFF));
}

}  // namespace

// Gives each kind a fixed text, returned as a literal that the caller need not free.
const char* IntegrityFaultName(IntegrityFaultKind kind)
{
    switch (kind) {
    case IntegrityFaultKind::ListMissing: return "list-missing";
    case IntegrityFaultKind::RecordDamaged: return "record-damaged";
    case IntegrityFaultKind::FrameContentMissing: return "frame-content-missing";
    case IntegrityFaultKind::FrameContentNotBack: return "frame-content-not-back";
    case IntegrityFaultKind::ContentOrphan: return "content-orphan";
    case IntegrityFaultKind::CounterpartMissing: return "counterpart-missing";
    case IntegrityFaultKind::CounterpartNotBack: return "counterpart-not-back";
    case IntegrityFaultKind::ThreadLinkMissing: return "thread-link-missing";
    case IntegrityFaultKind::ThreadLinkNotBack: return "thread-link-not-back";
    case IntegrityFaultKind::ThreadCycle: return "thread-cycle";
    case IntegrityFaultKind::GroupWithoutEnd: return "group-without-end";
    case IntegrityFaultKind::GroupEndWithoutHeader: return "group-end-without-header";
    case IntegrityFaultKind::GroupMemberOutsideRun: return "group-member-outside-run";
    case IntegrityFaultKind::GroupHeaderInOwnRun: return "group-header-in-own-run";
    case IntegrityFaultKind::GroupEndKeyMismatch: return "group-end-key-mismatch";
    case IntegrityFaultKind::PointListMissing: return "point-list-missing";
    case IntegrityFaultKind::PointListOrphan: return "point-list-orphan";
    case IntegrityFaultKind::TransformMissing: return "transform-missing";
    case IntegrityFaultKind::TransformOrphan: return "transform-orphan";
    case IntegrityFaultKind::PDataObjectMissing: return "pdata-object-missing";
    case IntegrityFaultKind::PDataListDamaged: return "pdata-list-damaged";
    case IntegrityFaultKind::LayerMissing: return "layer-missing";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new kind is added without a name.
    return "unknown";
}

void GetCurrentPubLists(PubListIds* out)
{
    if (!out)
        return;
    // Takes the ids from the state in memory, which may differ from what the store's root record
    // holds; GetStoredPubLists reads that one.
    const DocumentState& g = CurrentPub();
    PubListIds lists;
    lists.pageList = g.settings.pageListId;
    lists.masterList = g.settings.masterListId;
    lists.storyList = g.settings.storyListId;
    lists.pasteboardList = g.settings.pasteboardListId;
    lists.frameContentList = g.settings.frameContentListId;
    lists.transformList = g.settings.transformListId;
    lists.layerList = g.settings.layerListId;
    lists.pdataIndexList = g.settings.pdataListId;
    // The open page's and master's lists are added even if a record already names them, because
    // ReadObjectLists drops repetitions.
    for (const std::int16_t id : {std::int16_t{g.page.objectListId},
                                  std::int16_t{g.master.page.objectListId}}) {
        if (NamesList(id))
            lists.extraObjectLists.push_back(id);
    }
    *out = std::move(lists);
}

lc::ErrCode GetStoredPubLists(HSTORE store, PubListIds* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    // The ids are read from the first record of the store's root list. A store without a root, or
    // with a root of another type or no records, is refused and *out is left alone.
    const std::int16_t rootId = FSRootListId(store);
    if (rootId == -1)
        return lc::Fail(lc::kErrRefused);
    HSTORELIST root = 0;
    if (lc::ErrCode err = FSOpenList(store, rootId, 0, &root); err != lc::kNoErr)
        return err;
    ListCloser closer(root);
    if (FSGetListType(root) != kDefaultsRecordType || FSGetListElementCount(root) == 0)
        return lc::Fail(lc::kErrRefused);
    // Sized by what the list stores and not by DEFAULTSREC, so a shorter record can be read too.
    // WordOf then gives -1 for a field past its end.
    std::vector<std::uint8_t> record(FSGetListElementSize(root));
    if (lc::ErrCode err = FSReadBytes(root, 0, 1, record.data()); err != lc::kNoErr)
        return err;
    PubListIds lists;
    // The fields are read by offset from the raw bytes, since the buffer may be shorter than the
    // structure. No extra object lists are set, as this function looks at no open page.
    lists.pageList = WordOf(record, offsetof(DEFAULTSREC, pageListId));
    lists.masterList = WordOf(record, offsetof(DEFAULTSREC, masterListId));
    lists.storyList = WordOf(record, offsetof(DEFAULTSREC, storyListId));
    lists.pasteboardList = WordOf(record, offsetof(DEFAULTSREC, pasteboardListId));
    lists.frameContentList = WordOf(record, offsetof(DEFAULTSREC, frameContentListId));
    lists.transformList = WordOf(record, offsetof(DEFAULTSREC, transformListId));
    lists.layerList = WordOf(record, offsetof(DEFAULTSREC, layerListId));
    lists.pdataIndexList = WordOf(record, offsetof(DEFAULTSREC, pdataListId));
    *out = std::move(lists);
    return lc::kNoErr;
}

// A result of kNoErr means that the pass could read everything, not that the publication is sound:
// the caller has to look at *faults. The fault list is required, the summary may be null.
lc::ErrCode CheckPubIntegrity(HSTORE store, const PubListIds& lists,
                              std::vector<IntegrityFault>* faults, IntegritySummary* summary)
{
    if (!faults)
        return lc::Fail(lc::kErrRefused);
    IntegrityPass pass(store, lists, faults);
    return pass.Run(summary);
}
