// Plug-in private data: the index records (PDATAINDEX, store record type 6), the data lists
// (type 8) that hold one block per object, and the private-data manager through which the
// plug-in interface selects a key, reads, writes, deletes and enumerates blocks and purges
// the blocks of objects that are gone.
//
// A plug-in names its data by a 14-byte key {creator, data type, record type of the objects,
// qualifier}. The publication's index list (its id at DEFAULTSREC byte 2442) maps each key to
// a data list; the data list holds blocks back to back, each a 10-byte header {object id,
// flags, length} and the data. The manager works on the current publication's store
// (CurrentPub().store, PageRecords.h) and keeps the data lists of the last ten keys open.
//
//   PDataManager* manager = GetPDataManager();
//   const PDataKey key{'PLUG', 'NOTE', kPDataPageObject, 0};
//   if (lc::ErrCode err = manager->SelectPData(&key, 0); err != lc::kNoErr) return err;
//   if (lc::ErrCode err = manager->WritePData(objectKey, text, length, 0); err != lc::kNoErr) ...
//
// The application object keeps the manager on the original platform; until there is one, the
// manager lives behind GetPDataManager.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/store/Store.h"

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "stored records are little-endian and read in place");

inline constexpr std::uint8_t kPDataIndexRecordType = 6;
inline constexpr std::uint8_t kPDataListRecordType = 8;

// ---- Codes ---------------------------------------------------------------------------------

inline constexpr lc::ErrCode kErrPDataNotFound = 7235;   // key or block not found, or no index
                                                         // record could be made; end of a walk
inline constexpr lc::ErrCode kErrPDataNoObject = 7236;   // the object is not in the publication
inline constexpr lc::ErrCode kErrPDataExists = 7237;     // the object has a block already
inline constexpr lc::ErrCode kErrPDataNoList = 7212;     // no current data list
// A data list whose block headers do not fit in it is refused with the store library's
// kErrStoreDamaged, and nothing is read or changed.

// ---- Records -------------------------------------------------------------------------------

// Record types of the objects data can belong to (the key's recordType).
inline constexpr std::int16_t kPDataPage = 5;
inline constexpr std::int16_t kPDataPublication = 24;
inline constexpr std::int16_t kPDataPageObject = 25;
inline constexpr std::int16_t kPDataStory = 26;
inline constexpr std::int16_t kPDataMasterPage = 47;

// "Any" in a pattern: creator 0, data type 0, record type -2, qualifier -2; object id -2.
inline constexpr std::uint32_t kPDataAnyCode = 0;
inline constexpr std::int16_t kPDataAnyRecordType = -2;
inline constexpr std::int32_t kPDataAnyQualifier = -2;
inline constexpr std::int32_t kPDataAnyObject = -2;

#pragma pack(push, 1)

// The data key, 14 bytes; keys compare as bytes.
//   offset  size  meaning
//   0       4     creator id of the plug-in
//   4       4     data type chosen by the plug-in
//   8       2     record type of the objects the data belongs to (kPDataPage ...)
//   10      4     qualifier
struct PDataKey {
    std::uint32_t creator;
    std::uint32_t dataType;
    std::int16_t recordType;
    std::int32_t qualifier;
};
static_assert(sizeof(PDataKey) == 14);
static_assert(offsetof(PDataKey, dataType) == 4);
static_assert(offsetof(PDataKey, recordType) == 8);
static_assert(offsetof(PDataKey, qualifier) == 10);

// An index record, 22 bytes (store record type 6):
//   offset  size  meaning
//   0       14    the data key
//   14      2     list id of the data list (type 8, one byte an element)
//   16      2     flags: kPDataIndexCacheFlag
//   18      4     the record id the store gives it; the program writes nothing there
struct PDATAINDEX {
    PDataKey key;
    std::int16_t dataListId;
    std::uint16_t flags;
    std::int32_t recordId;
};
static_assert(sizeof(PDATAINDEX) == 22);
static_assert(offsetof(PDATAINDEX, dataListId) == 14);
static_assert(offsetof(PDATAINDEX, flags) == 16);
static_assert(offsetof(PDATAINDEX, recordId) == 18);

// Copied into the cache slot of the key when its data list is opened.
inline constexpr std::uint16_t kPDataIndexCacheFlag = 0x0001;

// The header of one block of a data list, 10 bytes, followed by `length` bytes of data:
//   offset  size  meaning
//   0       4     object id: the record id of the object in the list of its record type
//   4       2     flags; bit 0 is the program's byte-order mark, the others the plug-in's
//   6       4     data length in bytes
// Byte-order rule. Headers are written in our order with flag bit 0 clear, as the program has
// always written them. A header is read in our order when its flag word, read so, has bit 0
// clear and its length fits in the rest of the list; otherwise it was written in the other
// byte order when byte 5 has bit 0 set (that order's flag bit 0) and its length, swapped, fits;
// otherwise the list is damaged. So a plug-in's flag bit 8 (byte 5, bit 0, in our order)
// never turns one of our own headers around, and the files written so far read as before.
struct PDataBlockHeader {
    std::int32_t objectId;
    std::uint16_t flags;
    std::uint32_t length;
};
static_assert(sizeof(PDataBlockHeader) == 10);
static_assert(offsetof(PDataBlockHeader, flags) == 4);
static_assert(offsetof(PDataBlockHeader, length) == 6);

#pragma pack(pop)

inline constexpr std::uint16_t kPDataByteOrderMark = 0x0001;

// One block as an enumeration finds it (in memory only).
struct PDataEntry {
    std::uint32_t creator;
    std::uint32_t dataType;
    std::int16_t recordType;
    std::int32_t qualifier;
    std::int32_t objectId;
    std::uint16_t flags;        // the block's flags, the byte-order mark clear
    std::uint32_t length;
    std::int32_t indexPosition;  // the index record's element index
    std::int32_t offset;        // the block's byte offset in its data list
};

// Steps of EnumeratePData.
inline constexpr std::int16_t kPDataEnumFirst = 0;
inline constexpr std::int16_t kPDataEnumNext = 1;
inline constexpr std::int16_t kPDataEnumEnd = 2;

inline constexpr int kPDataCacheSlots = 10;

// ---- The manager ---------------------------------------------------------------------------

class PDataManager {
public:
    PDataManager();
    ~PDataManager();
    PDataManager(const PDataManager&) = delete;
    PDataManager& operator=(const PDataManager&) = delete;

    // Clears every slot, the store and both slot indexes (open lists are forgotten, not
    // closed: for a manager that was never used or was just closed).
    void InitPDataManager();
    // Releases the cached lists and any enumeration when a store is set.
    void ClosePDataManager();
    // When `store` is the manager's: closes the ten cached data lists and an enumeration's
    // lists, clears the slots and forgets the store. Another store: nothing. Answers the first
    // close failure; everything is released all the same.
    [[nodiscard]] lc::ErrCode ReleasePDataLists(HSTORE store);

    // Makes the data list of `key` current, in the current publication's store. A key
    // without an index record: with findOnly 1, kErrPDataNotFound; else a new data list and
    // index record are made (and the index list itself, when the publication has none), and a
    // failure to make them answers kErrPDataNotFound with nothing left behind. No current
    // publication, a null key: kErrPDataNotFound. Store errors pass up; the current slot is
    // then none.
    [[nodiscard]] lc::ErrCode SelectPData(const PDataKey* key, std::int16_t findOnly);

    // The block of `objectId` in the current data list: a new movable block (the memory
    // library's; the caller disposes of it) with its data, its length and flags (the
    // byte-order mark clear). kErrPDataNotFound when there is no current list or no such
    // block; kErrStoreDamaged for a damaged list. On failure *data is 0 and *length 0.
    [[nodiscard]] lc::ErrCode ReadPData(std::int32_t objectId, HGLOBAL* data,
                                        std::uint32_t* length, std::uint16_t* flags);

    // Appends the block of `objectId` to the current data list, flags with bit 0 clear.
    // kErrPDataExists, with nothing changed, when the object has a block already -- unless
    // `replace` is 1 (a copy of objects into another publication): then the block is
    // rewritten in place when the new data is not longer (surplus bytes deleted first), or
    // deleted and appended anew when it is. kErrPDataNoList without a current list,
    // kErrRefused for null data with a nonzero length or a block too large for a list.
    [[nodiscard]] lc::ErrCode WritePData(std::int32_t objectId, const void* data,
                                         std::uint32_t length, std::uint16_t flags,
                                         std::int16_t replace = 0);

    // Deletes the block of `objectId`, header and data. kErrPDataNoList without a current
    // list, kErrPDataNotFound for no such block.
    [[nodiscard]] lc::ErrCode DeletePDataBlock(std::int32_t objectId);

    // With an object id: selects the key (find only), checks the object (CheckPDataObject)
    // and deletes its block, answering the first failure. With kPDataAnyObject: removes, with
    // its data list, every index record whose creator and data type equal the pattern's, and
    // its record type too unless the pattern's is -2, and its qualifier too unless the
    // pattern's is -2 (the record type is then compared as well). A record whose data list
    // cannot be deleted stays. Ends an enumeration in progress. No current publication:
    // kErrPDataNotFound.
    [[nodiscard]] lc::ErrCode DeletePData(const PDataKey* key, std::int32_t objectId);

    // Walks the blocks of the index records matching `pattern` (kPDataEnumFirst starts the
    // walk, kPDataEnumNext goes on, kPDataEnumEnd closes it). Without an object id
    // (kPDataAnyObject) every block of the matching records: with the pattern's qualifier
    // given (not -2), records equal to it in all four fields; else with its record type given,
    // in the first three; else in creator and data type -- only the creator when the data type
    // is 0, every record when the creator is 0 as well. With an object id only that object's
    // blocks, under every key the pattern's given fields match (creator and data type 0, record
    // type and qualifier -2 match anything). Each step fills *entry; after the last one the walk
    // answers kErrPDataNotFound (and keeps answering it until it is ended or started again).
    // A next step without a walk: kErrPDataNotFound. Store errors and damage pass up.
    [[nodiscard]] lc::ErrCode EnumeratePData(const PDataKey* pattern, std::int32_t objectId,
                                             std::int16_t step, PDataEntry* entry);

    // Deletes every block whose object no longer exists (CheckPDataObject answers
    // kErrPDataNoObject), then every index record whose data list became empty, with that
    // list. Any other failure stops the purge with its code; what was deleted stays deleted.
    // Ends an enumeration in progress.
    [[nodiscard]] lc::ErrCode PurgeOrphanPData();

    // 0 when the object exists in the current publication: type 24 always; type 25 a page
    // object of any page, master page, the pasteboard, the frame contents or anchored in a
    // story's text; 5, 26, 47 a page, story or master-page record with that id.
    // kErrPDataNoObject for other types, an id not found, or no current publication. Store
    // errors pass up.
    [[nodiscard]] lc::ErrCode CheckPDataObject(std::int16_t recordType, std::int32_t objectId);

    // The manager's side of IsPDataDeleted: 1 when the index record is to go (its data list
    // has been deleted then), by the filter's match mode.
    int DecideIndexRecord(PDATAINDEX* record);

private:
    struct Slot {
        std::uint16_t flag = 0;
        HSTORELIST list = 0;
        PDataKey key{};
    };
    struct Walk {
        HSTORELIST indexList = 0;
        HSTORELIST dataList = 0;
        std::int32_t indexPosition = -1;
        std::uint32_t offset = 0;
        std::int16_t mode = 0;
        PDataKey pattern{};
        std::int32_t objectId = kPDataAnyObject;
        PDATAINDEX record{};   // the index record whose blocks are being walked
    };

    [[nodiscard]] lc::ErrCode TakeCurrentStore(HSTORE* store);
    [[nodiscard]] lc::ErrCode FilterIndex(HSTORE store, std::int16_t mode, const PDataKey& pattern);
    [[nodiscard]] lc::ErrCode CloseWalk();
    [[nodiscard]] lc::ErrCode NextWalkEntry(PDataEntry* entry);
    void ForgetSlotsOf(std::int16_t dataListId);
    bool MatchesWalk(const PDATAINDEX& record) const;
    HSTORELIST CurrentList() const;

    HSTORE m_store = 0;
    std::int16_t m_nextSlot = 0;
    std::int16_t m_currentSlot = -1;
    Slot m_slots[kPDataCacheSlots];
    Walk m_walk;
    // The filter's state while the index list is filtered.
    bool m_filtering = false;
    std::int16_t m_filterMode = 0;
    PDataKey m_filterPattern{};
};

// The process's private-data manager, made (and initialised) on first use; null only when
// it cannot be made.
PDataManager* GetPDataManager();
// The manager when there is one, else null; never makes one.
PDataManager* FindPDataManager();
// Closes the manager and deletes it (at shutdown); nothing when there is none.
void DeletePDataManager();

// Writes a list id into the word at `offset` of the store's DEFAULTSREC (the record of its root
// list), and of the current publication's state record when the store is the current one.
[[nodiscard]] lc::ErrCode WriteStateListId(HSTORE store, std::size_t offset, std::int16_t id);

// The predicate the store library calls back while the manager filters an index list:
// `record` is a PDATAINDEX; 1 when it is to be removed. 0 when there is no manager.
extern "C" __attribute__((visibility("default"))) int IsPDataDeleted(void* record);
