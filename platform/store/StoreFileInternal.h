// The store's block format inside its stream, used only inside platform/store and its tests:
// the header slots, the directory of a root, the record blocks, their checksums, and the
// parser that picks the newest header whose every part checks out.
//
// Stream layout (offsets in bytes; all fields in the byte order of the writer, which the
// header's byte-order mark tells):
//   0     256   header slot 0
//   256   256   header slot 1
//   512   ...   directories and record blocks, each at an extent a header's roots name;
//                 the space between them is free
// A header names up to two roots: the last real save and an intermediate commit. A root is a
// directory: the record-type table and, per list, its record blocks.
#pragma once

#include "platform/base/Checksum.h"
#include "platform/base/ErrCode.h"
#include "platform/store/StoreDesc.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lc::store {

inline constexpr std::uint32_t kHeaderSlotSize = 256;
inline constexpr std::uint32_t kDataStart = 512;
inline constexpr std::uint16_t kByteOrderMark = 0xFEFF;
inline constexpr std::uint16_t kByteOrderMarkSwapped = 0xFFFE;
inline constexpr std::uint16_t kFormatLayout = 1;
inline constexpr std::uint32_t kHeaderHasCheckpoint = 0x00000001;
inline constexpr std::uint32_t kDirectoryMagic = 0x5244434C;   // "LCDR" in the writer's order
inline constexpr std::uint16_t kBlockMagic = 0x4B42;           // "BK"
// A block may not hold more than this many bytes of records: a type table asking for more is
// refused, so a damaged table cannot make the library allocate without bound.
inline constexpr std::uint32_t kMaxBlockBytes = 1u << 20;

// One root of a header, 24 bytes.
//   offset  size  meaning
//   0       4     directory offset in the stream
//   4       4     directory length in bytes; 0 = no root
//   8       8     checksum of the directory's bytes
//   16      4     next record id the store will issue
//   20      4     0
struct StoreRootRecord {
    std::uint32_t directoryOffset;
    std::uint32_t directoryLength;
    std::uint64_t directoryChecksum;
    std::int32_t nextId;
    std::uint32_t reserved20;
};
static_assert(sizeof(StoreRootRecord) == 24);
static_assert(offsetof(StoreRootRecord, directoryChecksum) == 8);
static_assert(offsetof(StoreRootRecord, nextId) == 16);

// A header slot, 104 bytes used of its 256 (the rest is 0).
//   offset  size  meaning
//   0       2     signature 0x4C43
//   2       2     byte-order mark 0xFEFF in the writer's order
//   4       2     the store's format word
//   6       2     layout of header, directory and blocks: 1
//   8       4     file-type code ("G65" ...)
//   12      4     sequence number: one more in each header written; the newer slot wins
//   16      4     flags: 0x1 root 2 (the intermediate commit) is present
//   20      4     0
//   24      24    root 1: the last real save
//   48      24    root 2: the intermediate commit, zero when absent
//   72      24    0
//   96      8     checksum of bytes 0-95
struct StoreHeaderRecord {
    std::uint16_t signature;
    std::uint16_t byteOrderMark;
    std::uint16_t formatWord;
    std::uint16_t layout;
    std::uint8_t fileType[4];
    std::uint32_t sequence;
    std::uint32_t flags;
    std::uint32_t reserved20;
    StoreRootRecord saved;
    StoreRootRecord checkpoint;
    std::uint8_t reserved72[24];
    std::uint64_t checksum;
};
static_assert(sizeof(StoreHeaderRecord) == 104);
static_assert(offsetof(StoreHeaderRecord, fileType) == 8);
static_assert(offsetof(StoreHeaderRecord, sequence) == 12);
static_assert(offsetof(StoreHeaderRecord, saved) == 24);
static_assert(offsetof(StoreHeaderRecord, checkpoint) == 48);
static_assert(offsetof(StoreHeaderRecord, checksum) == 96);

// The start of a directory, 24 bytes, followed by `typeCount` STORETYPEENTRY records
// (14 bytes each, entry i for record type i + 4) and then, per list, a StoreListEntry and its
// StoreBlockEntry records.
//   offset  size  meaning
//   0       4     "LCDR"
//   4       2     the store's format word
//   6       1     the description's kind byte
//   7       1     number of record types
//   8       4     number of lists
//   12      2     root list id, -1 when none
//   14      2     the next list id to try
//   16      4     number of blocks of all lists
//   20      4     0
struct StoreDirectoryRecord {
    std::uint32_t magic;
    std::uint16_t formatWord;
    std::uint8_t kind;
    std::uint8_t typeCount;
    std::uint32_t listCount;
    std::int16_t rootListId;
    std::int16_t nextListId;
    std::uint32_t blockCount;
    std::uint32_t reserved20;
};
static_assert(sizeof(StoreDirectoryRecord) == 24);
static_assert(offsetof(StoreDirectoryRecord, listCount) == 8);
static_assert(offsetof(StoreDirectoryRecord, rootListId) == 12);
static_assert(offsetof(StoreDirectoryRecord, blockCount) == 16);

// One list of a directory, 12 bytes.
//   offset  size  meaning
//   0       2     list id, 1..32767
//   2       1     record type
//   3       1     0
//   4       4     number of elements
//   8       4     number of blocks that follow
struct StoreListEntry {
    std::int16_t id;
    std::uint8_t type;
    std::uint8_t reserved3;
    std::uint32_t elementCount;
    std::uint32_t blockCount;
};
static_assert(sizeof(StoreListEntry) == 12);
static_assert(offsetof(StoreListEntry, elementCount) == 4);
static_assert(offsetof(StoreListEntry, blockCount) == 8);

// One block of a list, 16 bytes.
//   offset  size  meaning
//   0       4     offset of the block in the stream
//   4       4     number of records in it, 1..records per block
//   8       8     checksum of the block's records (the bytes after its header)
struct StoreBlockEntry {
    std::uint32_t offset;
    std::uint32_t count;
    std::uint64_t checksum;
};
static_assert(sizeof(StoreBlockEntry) == 16);
static_assert(offsetof(StoreBlockEntry, checksum) == 8);

// The 16 bytes before the records of a block; the records follow, `count` x record size.
//   offset  size  meaning
//   0       2     0x4B42
//   2       2     id of the list the block belongs to
//   4       1     record type
//   5       3     0
//   8       4     number of records
//   12      4     0
struct StoreBlockHeader {
    std::uint16_t magic;
    std::int16_t listId;
    std::uint8_t type;
    std::uint8_t reserved5[3];
    std::uint32_t count;
    std::uint32_t reserved12;
};
static_assert(sizeof(StoreBlockHeader) == 16);
static_assert(offsetof(StoreBlockHeader, count) == 8);

// A byte range of the stream.
struct Extent {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// ---- Checksums and byte order ------------------------------------------------------------

using lc::Checksum64;

// Little-endian by default; `swap` reads and writes the other order.
struct ByteOrder {
    bool swap = false;
};
std::uint16_t Get16(const std::uint8_t* p, ByteOrder order);
std::uint32_t Get32(const std::uint8_t* p, ByteOrder order);
std::uint64_t Get64(const std::uint8_t* p, ByteOrder order);
void Put16(std::uint8_t* p, std::uint16_t value, ByteOrder order);
void Put32(std::uint8_t* p, std::uint32_t value, ByteOrder order);
void Put64(std::uint8_t* p, std::uint64_t value, ByteOrder order);

// ---- Parsed images -----------------------------------------------------------------------

struct RootInfo {
    bool present = false;
    std::uint32_t directoryOffset = 0;
    std::uint32_t directoryLength = 0;
    std::uint64_t directoryChecksum = 0;
    std::int32_t nextId = 1;
};

struct HeaderInfo {
    int slot = 0;   // 0 or 1
    std::uint16_t formatWord = 0;
    std::uint8_t fileType[4] = {};
    std::uint32_t sequence = 0;
    RootInfo roots[2];   // [0] the last real save, [1] the intermediate commit
};

struct BlockImage {
    std::uint32_t offset = 0;
    std::uint32_t count = 0;
    std::uint64_t checksum = 0;
};

struct ListImage {
    std::int16_t id = 0;
    std::uint8_t type = 0;
    std::uint32_t elementCount = 0;
    std::vector<BlockImage> blocks;
};

struct DirectoryImage {
    std::uint16_t formatWord = 0;
    std::uint8_t kind = 0;
    std::vector<STORETYPEENTRY> types;
    std::vector<ListImage> lists;
    std::int16_t rootListId = -1;
    std::int16_t nextListId = 1;
    std::vector<Extent> extents;   // the directory and every block, sorted by offset
};

struct StoreImage {
    HeaderInfo header;
    ByteOrder order;
    DirectoryImage roots[2];   // [1] only when header.roots[1].present
};

// Checks one entry of a type table: a record size of 1.. and records per block of 1.. whose
// product stays within kMaxBlockBytes, and four bytes at least for id-carrying types.
bool IsUsableTypeEntry(const STORETYPEENTRY& entry);

// Reads the stream's bytes: picks the header slot with the highest sequence number whose
// checksum, roots, directories and blocks all check out (each block's checksum, header and
// count, extents inside the stream and apart from each other, list ids unique, counts that
// add up, record types in the table). kErrStoreNotStore when neither slot starts with the
// signature, kErrStoreNewerLayout for a layout above ours, kErrStoreDamaged when no slot
// checks out. Reads only the given bytes; never allocates more than their size allows.
[[nodiscard]] ErrCode ParseStoreImage(const std::uint8_t* bytes, std::size_t size,
                                      StoreImage* image);

// The record bytes of block `b` of a parsed list (after its 16-byte header).
const std::uint8_t* BlockRecords(const std::uint8_t* bytes, const BlockImage& b);

// ---- Encoders ----------------------------------------------------------------------------
// Each writes one structure in the given byte order. Record bytes are copied as they are.

// 16 + count x recordSize bytes.
void EncodeBlock(std::uint8_t* out, std::int16_t listId, std::uint8_t type, std::uint32_t count,
                 const std::uint8_t* records, std::size_t recordBytes, ByteOrder order);

struct DirectoryListOut {
    std::int16_t id = 0;
    std::uint8_t type = 0;
    std::uint32_t elementCount = 0;
    std::vector<StoreBlockEntry> blocks;
};
std::vector<std::uint8_t> EncodeDirectory(std::uint16_t formatWord, std::uint8_t kind,
                                          const std::vector<STORETYPEENTRY>& types,
                                          std::int16_t rootListId, std::int16_t nextListId,
                                          const std::vector<DirectoryListOut>& lists,
                                          ByteOrder order);
// kHeaderSlotSize bytes.
void EncodeHeader(std::uint8_t* out, const HeaderInfo& header, ByteOrder order);

}  // namespace lc::store
