// The store library's in-memory model, used only inside platform/store: stores, lists of
// record blocks, the per-list id index, list handles, and the tables that turn the 32-bit
// handles callers hold into these objects. Store.cpp checks arguments and keeps the names;
// StoreLists.cpp moves records; StoreFile.cpp reads and writes the stream.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/HandleSeeds.h"
#include "platform/base/HandleTable.h"
#include "platform/memory/FileSpec.h"
#include "platform/store/Store.h"
#include "platform/store/StoreDesc.h"
#include "platform/store/StoreFileInternal.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace lc::store {

class Store;
class StoreList;
struct ListHandle;

// What the library reads from a type entry.
struct TypeInfo {
    std::uint16_t recordSize = 1;
    std::uint16_t perBlock = 1;
    std::uint16_t growth = 1;
    bool hasIds = false;
};
TypeInfo MakeTypeInfo(const STORETYPEENTRY& entry);

// Ids a store never issues and a list never holds: page-id specials and markers.
inline bool IsIssuableId(std::int32_t id)
{
    return id < -15 || id > 0;
}

// A run of at most perBlock records of one list, in memory obtained from the memory library.
struct Block {
    Block() = default;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block();

    std::uint32_t handle = 0;   // id in the block table
    StoreList* list = nullptr;
    std::size_t position = 0;   // index in list->blocks
    std::uint8_t* data = nullptr;
    std::uint32_t count = 0;
    std::uint32_t capacity = 0;   // in records
    // Written to the file at the next save. A clean block has a place on disk (`disk`) and
    // `recordsHash`, the checksum of its records as last read or written.
    bool dirty = true;
    StoreBlockEntry disk{};
    std::uint64_t recordsHash = 0;
};

// id -> (block handle, slot hint). Open addressing; 0 marks an empty slot and -1 a removed
// one (neither is an issuable id). Entries may go stale when a caller rewrites ids through a
// pointer: StoreList::FindId checks every hit against the record.
class IdIndex {
public:
    struct Entry {
        std::int32_t id;
        std::uint32_t block;
        std::uint32_t slot;
    };
    Entry* Find(std::int32_t id);
    // Adds or replaces; false when memory runs out.
    bool Put(std::int32_t id, std::uint32_t block, std::uint32_t slot);
    // Adds id in one probe unless it has an entry already, which is answered unchanged
    // (null when id was added). Room must have been reserved (Reserve) and id indexable.
    Entry* Claim(std::int32_t id, std::uint32_t block, std::uint32_t slot);
    void Erase(std::int32_t id);
    void Clear();
    std::size_t Size() const { return m_live; }
    // Room for `more` further entries without rehashing; false when memory runs out.
    bool Reserve(std::size_t more);

private:
    bool Grow(std::size_t capacity);
    std::vector<Entry> m_table;
    std::size_t m_used = 0;   // live and removed entries
    std::size_t m_live = 0;
};

// Where an element lives: block position in the list and slot in the block.
struct Place {
    std::size_t block = 0;
    std::uint32_t slot = 0;
};

// How incoming records of an id-carrying list get their ids.
enum class IdRule {
    Fresh,        // every record gets a new id
    KeepUnique,   // a record keeps its id unless it is not issuable or the list has it
};

// Where the records of an insertion come from: bytes in memory, records `from` on of another
// list, or neither (zeroed records).
struct RecordSource {
    const std::uint8_t* bytes = nullptr;
    const StoreList* list = nullptr;
    std::uint32_t from = 0;

    bool Zeroed() const { return !bytes && !list; }
    // Copies k records of `size` bytes, the `at`th on, into out (zeroes them for none).
    void CopyTo(std::uint8_t* out, std::uint32_t at, std::uint32_t k, std::size_t size) const;
};

class StoreList {
public:
    StoreList(Store& store, std::int16_t id, std::uint8_t type, const TypeInfo& info);
    ~StoreList();
    StoreList(const StoreList&) = delete;
    StoreList& operator=(const StoreList&) = delete;

    Store& store;
    const std::int16_t id;
    const std::uint8_t type;
    const TypeInfo info;
    std::vector<std::unique_ptr<Block>> blocks;
    std::vector<std::uint32_t> firsts;   // index of the first element of each block
    std::uint32_t count = 0;
    IdIndex ids;
    std::vector<ListHandle*> handles;
    int writableHandles = 0;
    // A writable handle gave out a pointer since the list was last compared with its blocks.
    bool exposed = false;
    // A predicate is running over the list: it refuses changes.
    bool busy = false;
    // Changes with every change the library sees to the records (Touch); unique among all
    // lists, so that a stamp names one list in one state (FSListStamp).
    std::uint64_t stamp;
    // When the last change was an insert of copied records (not zeroed ones, which their
    // caller fills through pointers): the stamp before it, where the records went and how
    // many. insertFrom 0: the last change was another.
    std::uint64_t insertFrom = 0;
    std::uint32_t insertAt = 0;
    std::uint32_t insertCount = 0;

    void Touch();

    std::uint8_t* At(const Place& p) const
    {
        return blocks[p.block]->data + std::size_t{p.slot} * info.recordSize;
    }
    // The place of element `index` (< count).
    Place Locate(std::uint32_t index) const;
    std::int32_t ReadId(const Block& b, std::uint32_t slot) const;
    void WriteId(Block& b, std::uint32_t slot, std::int32_t id) const;

    // The verified place of `id`; false when no element holds it (stale entries are dropped).
    bool FindId(std::int32_t id, Place* place);

    // Inserts n records before `index` (<= count): copies of `data`, or zeroed records when
    // data is null. Ids follow `rule`. *first gets the place of the first new record. Nothing
    // changes on failure.
    [[nodiscard]] ErrCode Insert(std::uint32_t index, std::uint32_t n, const std::uint8_t* data,
                                 IdRule rule, Place* first);
    // As Insert, with the records from `source`, which must not be this list.
    [[nodiscard]] ErrCode Insert(std::uint32_t index, std::uint32_t n, const RecordSource& source,
                                 IdRule rule, Place* first);
    // Removes n records from `index`.
    void Remove(std::uint32_t index, std::uint32_t n);
    // Removes the records whose flag is set (flags.size() == count).
    void RemoveMarked(const std::vector<bool>& marked);
    // Copies n records from `index` into out.
    void CopyOut(std::uint32_t index, std::uint32_t n, std::uint8_t* out) const;
    // Writes n records from data over the records from `index`; the ids they carry must be
    // those the overwritten records held (a reordering), so the index only moves.
    void Overwrite(std::uint32_t index, std::uint32_t n, const std::uint8_t* data);

    // Indexes the ids of the block again after a caller wrote into it; a record whose id is
    // not issuable or held by another record of the list gets a fresh id.
    [[nodiscard]] ErrCode ReindexBlock(Block& b);
    // Compares every clean block with its last known checksum; blocks written through
    // pointers become dirty and are indexed again. Answers whether any changed. With
    // `indexChanged` the dirty blocks are indexed again too (their ids may have been written
    // through pointers); without it they are left as they are, already to be saved.
    [[nodiscard]] ErrCode FindPointerWrites(bool* changed, bool indexChanged = true);
    // Rebuilds the whole id index from the records.
    [[nodiscard]] ErrCode RebuildIds();

    // Puts every open handle of the list back in step after a change.
    void RefreshHandles();
    // Frees every block (the list is being deleted or replaced).
    void ClearBlocks();

private:
    [[nodiscard]] ErrCode InsertRecords(std::uint32_t index, std::uint32_t n,
                                        const RecordSource& source, IdRule rule, Place* first);
    [[nodiscard]] ErrCode NewBlock(std::uint32_t capacity, std::unique_ptr<Block>* out);
    [[nodiscard]] ErrCode GrowBlock(Block& b, std::uint32_t needed);
    [[nodiscard]] ErrCode AssignIds(Block& b, std::uint32_t slot, std::uint32_t n, IdRule rule);
    void ReindexMoved(Block& b, std::uint32_t fromSlot);
    void Renumber(std::size_t fromBlock);
    void MergeAround(std::size_t block);
};

// An open list: the fields callers read, and the library's own record of the position.
struct ListHandle {
    StoreListFields fields{};
    std::uint32_t handle = 0;
    StoreList* list = nullptr;
    bool writable = false;
    ErrCode status = kNoErr;
    std::int64_t index = -1;   // the current element, -1 when none
    std::uint32_t blockHandle = 0;

    // Makes `place` the current element (locked when asked).
    void SetCurrent(const Place& place, bool lock);
    void ClearCurrent();
    // The current element's place as the library knows it, after the caller's own steps.
    bool GetCurrentPlace(Place* place) const;
};

// The file a store is attached to, and what its header on disk holds.
struct FileState {
    bool onDisk = false;     // a header of this store is in the file
    HeaderInfo header;       // that header
    ByteOrder order;         // the order the file was read in (writes are native)
    std::vector<Extent> live[2];   // extents the header's roots use, sorted
    std::uint32_t streamLength = 0;
};

class Store {
public:
    Store() = default;
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    std::uint32_t handle = 0;
    std::uint16_t formatWord = 0;
    std::uint8_t kind = 0;
    std::vector<STORETYPEENTRY> typeEntries;
    std::vector<TypeInfo> types;
    STORECONVERTPROC convert = nullptr;
    STORETRANSLATEPROC translate = nullptr;
    STORECOPYPROC copy = nullptr;
    _FILESPEC spec{};

    // In id order; changed only through AddList, RemoveList and ClearLists, which keep the
    // index FindList reads in step.
    std::map<std::int16_t, std::unique_ptr<StoreList>> lists;
    std::int16_t rootListId = -1;
    std::int16_t nextListId = 1;
    std::int32_t nextId = 1;
    std::uint32_t lastBlock = 0;

    // State: see the table at the top of Store.cpp.
    bool changed = false;       // FSHasChanges
    bool unwritten = false;     // not FSIsSaved
    bool checkpoint = false;    // FSHasCheckpoint
    bool readOnly = false;      // FSIsReadOnly
    bool hasFile = false;       // FSHasFile: spec's file is open and this store's
    ErrCode failure = kNoErr;   // kErrStoreFailed once the state check failed
    ErrCode status = kNoErr;    // the last element failure in any of its lists
    FileState file;

private:
    // The lists of ids 0 and up by id, null where there is none: FindList in constant time.
    std::vector<StoreList*> m_byId;

public:
    const TypeInfo* Type(std::uint8_t type) const;
    StoreList* FindList(std::int16_t id) const;
    // Adds the list under its id unless the store has a list of that id (then the list is
    // dropped, as the map's emplace does); false when memory runs out, with nothing added.
    [[nodiscard]] bool AddList(std::unique_ptr<StoreList> list);
    void RemoveList(std::int16_t id);
    void ClearLists();
    // The next id to issue; 0 when the counter is used up.
    std::int32_t IssueId();
    // Whether n more ids can be issued.
    bool CanIssue(std::uint32_t n) const;
    // Keeps the counter above an id a copy brought in.
    void NoteId(std::int32_t id);
    void MarkChanged()
    {
        changed = true;
        unwritten = true;
    }
};

// ---- The process-wide tables ---------------------------------------------------------------

struct BlockRef {
    Block* block = nullptr;
};

struct Registry {
    HandleTable<Store> stores{lc::kStoreSeed};
    HandleTable<ListHandle> lists{lc::kStoreListSeed};
    HandleTable<BlockRef> blocks{lc::kStoreBlockSeed};
};
Registry& TheRegistry();

Block* FindBlock(std::uint32_t handle);

// ---- The file layer (StoreFile.cpp) ----------------------------------------------------------

enum class SaveKind {
    Checkpoint,       // the file keeps its saved root and gets this state beside it
    Saved,            // this state becomes the saved root; no intermediate commit
    DropCheckpoint,   // the header keeps the saved root only
};

// Opens the file of store.spec as `retryMode` and `asCopy` ask, reads it and fills the
// store's lists. The store holds no lists before. On failure the file is closed.
[[nodiscard]] ErrCode OpenStoreFile(Store& store, std::int16_t retryMode, bool asCopy,
                                    std::uint16_t* formatWord);
// Writes the store into its own file.
[[nodiscard]] ErrCode SaveStoreFile(Store& store, SaveKind kind);
// Writes the whole store into a new file; on success the store takes it as its own.
[[nodiscard]] ErrCode CopyStoreToFile(Store& store, STORECOPYPROC callback,
                                      const _FILESPEC& target, const char* text);
// Finds what was written through the pointers of lists that writable handles have shown:
// such blocks become dirty (and their ids are indexed again), and the store changed.
[[nodiscard]] ErrCode CatchPointerWrites(Store& store);
// Closes the store's file (when it has one open); the store keeps its lists.
void CloseStoreFile(Store& store);
// The state check the saves run: counts that add up, blocks within their sizes, handles in
// step, ids unique and issuable. False means the store must not be written.
bool CheckStoreIntegrity(const Store& store);

}  // namespace lc::store
