// Inside platform/ole only: the compound file's records, the in-memory tree of its elements, and
// the reader, writer and stream contents that work on that tree.
// Out of memory: the reader and the writer answer STG_E_INSUFFICIENTMEMORY, as does a call
// that allocates with nothrow; the rest lets std::bad_alloc through to the edge of the calls
// of Storage.h, which turns it into that code (see RefuseOutOfMemory).
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/ole/OleFile.h"
#include "platform/ole/Storage.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lc::ole {

static_assert(std::endian::native == std::endian::little,
              "records are read and written by copying their little-endian bytes");

// Every failure of this folder passes here (and so through lc::Fail, whose record keeps the
// low 16 bits of the result and the place).
HRESULT StgFail(HRESULT hr, lc::SourcePlace where = lc::SourcePlace::Here());

// Runs `body`, a callable answering an HRESULT, and answers STG_E_INSUFFICIENTMEMORY when an
// allocation inside it fails. Every call of Storage.h runs inside one, so no exception leaves
// the folder; code that must clean up after a failed step (a commit removing its new file)
// uses one around that step. What `body` changed before the allocation failed stays changed:
// each body allocates before it changes anything it cannot take back.
//
//   return RefuseOutOfMemory([&]() -> HRESULT { ... });
template <typename Body>
HRESULT RefuseOutOfMemory(Body&& body, lc::SourcePlace where = lc::SourcePlace::Here())
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return StgFail(STG_E_INSUFFICIENTMEMORY, where);
    } catch (const std::length_error&) {   // a size no allocator could serve
        return StgFail(STG_E_INSUFFICIENTMEMORY, where);
    }
}

// Makes room for one more item without the vector's amortised growth being lost, so that the
// push_back that follows cannot throw. Throws std::bad_alloc and changes nothing when there is
// no memory.
template <typename Vector>
void MakeRoomForOne(Vector& items)
{
    if (items.size() == items.capacity())
        items.reserve(items.empty() ? 4 : items.size() * 2);
}

// --- The format's constants -------------------------------------------------------------
inline constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
inline constexpr std::uint32_t kHeaderSize = 512;
inline constexpr std::uint32_t kSectorShiftV3 = 9;
inline constexpr std::uint32_t kSectorShiftV4 = 12;
inline constexpr std::uint32_t kSectorSize = 512;   // what we write
inline constexpr std::uint32_t kMiniSectorShift = 6;
inline constexpr std::uint32_t kMiniSectorSize = 64;
inline constexpr std::uint32_t kMiniStreamCutoff = 4096;   // smaller streams live in the mini stream
inline constexpr std::uint32_t kDirEntrySize = 128;
inline constexpr std::uint32_t kHeaderDifatCount = 109;

// Sector numbers with a meaning of their own.
inline constexpr std::uint32_t kMaxRegSect = 0xFFFFFFFA;
inline constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
inline constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
inline constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
inline constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
inline constexpr std::uint32_t kNoStream = 0xFFFFFFFF;   // no sibling / child entry

// Directory entry object types.
inline constexpr std::uint8_t kTypeUnused = 0;
inline constexpr std::uint8_t kTypeStorage = 1;
inline constexpr std::uint8_t kTypeStream = 2;
inline constexpr std::uint8_t kTypeRoot = 5;
inline constexpr std::uint8_t kColorRed = 0;
inline constexpr std::uint8_t kColorBlack = 1;

inline constexpr std::size_t kMaxNameUnits = 31;   // UTF-16 units, without the terminator
// Version 3 keeps stream sizes in 32 bits; we stay below 2 GiB as its readers expect.
inline constexpr std::uint64_t kMaxStreamSize = 0x7FFFFFFF;

// The 512-byte header at offset 0, little-endian.
//   offset  size  meaning
//   0       8     signature D0 CF 11 E0 A1 B1 1A E1
//   8       16    class id, zero
//   24      2     minor version, 0x003E
//   26      2     major version: 3 (512-byte sectors) or 4 (4096-byte sectors)
//   28      2     byte order mark 0xFFFE
//   30      2     sector shift: 9 for version 3, 12 for version 4
//   32      2     mini sector shift: 6
//   34      6     reserved, zero
//   40      4     directory sector count: 0 for version 3
//   44      4     FAT sector count
//   48      4     first directory sector
//   52      4     transaction signature, zero
//   56      4     mini stream cutoff: 4096
//   60      4     first mini FAT sector, or end of chain
//   64      4     mini FAT sector count
//   68      4     first DIFAT sector, or end of chain
//   72      4     DIFAT sector count
//   76      436   the first 109 FAT sector numbers, unused ones free
struct FileHeader {
    std::uint8_t signature[8];
    std::uint8_t clsid[16];
    std::uint16_t minorVersion;
    std::uint16_t majorVersion;
    std::uint16_t byteOrder;
    std::uint16_t sectorShift;
    std::uint16_t miniSectorShift;
    std::uint8_t reserved34[6];
    std::uint32_t dirSectorCount;
    std::uint32_t fatSectorCount;
    std::uint32_t firstDirSector;
    std::uint32_t transactionSignature;
    std::uint32_t miniStreamCutoff;
    std::uint32_t firstMiniFatSector;
    std::uint32_t miniFatSectorCount;
    std::uint32_t firstDifatSector;
    std::uint32_t difatSectorCount;
    std::uint32_t difat[kHeaderDifatCount];
};
static_assert(sizeof(FileHeader) == kHeaderSize);
static_assert(offsetof(FileHeader, minorVersion) == 24);
static_assert(offsetof(FileHeader, sectorShift) == 30);
static_assert(offsetof(FileHeader, dirSectorCount) == 40);
static_assert(offsetof(FileHeader, fatSectorCount) == 44);
static_assert(offsetof(FileHeader, miniStreamCutoff) == 56);
static_assert(offsetof(FileHeader, firstMiniFatSector) == 60);
static_assert(offsetof(FileHeader, firstDifatSector) == 68);
static_assert(offsetof(FileHeader, difat) == 76);

inline constexpr std::uint16_t kByteOrderMark = 0xFFFE;
inline constexpr std::uint16_t kMinorVersion = 0x003E;

// One 128-byte directory entry, little-endian.
//   offset  size  meaning
//   0       64    name, UTF-16, NUL-terminated
//   64      2     name length in bytes with the terminator (0 for an unused entry)
//   66      1     object type: 0 unused, 1 storage, 2 stream, 5 root
//   67      1     colour in its storage's red-black tree: 0 red, 1 black
//   68      4     left sibling entry, or none
//   72      4     right sibling entry, or none
//   76      4     child entry (root of the storage's tree), or none
//   80      16    class id
//   96      4     state bits
//   100     8     creation time (FILETIME), 0 when unknown
//   108     8     modification time (FILETIME), 0 when unknown
//   116     4     first sector of the stream (mini sector when smaller than the cutoff); for
//                 the root, the first sector of the mini stream
//   120     8     stream size in bytes; version 3 readers use the low 32 bits only
struct DirectoryEntry {
    std::uint16_t name[32];
    std::uint16_t nameBytes;
    std::uint8_t type;
    std::uint8_t color;
    std::uint32_t left;
    std::uint32_t right;
    std::uint32_t child;
    std::uint8_t clsid[16];
    std::uint32_t stateBits;
    std::uint32_t created[2];    // low, high: the field is not 8-byte aligned
    std::uint32_t modified[2];
    std::uint32_t startSector;
    std::uint64_t size;
};
static_assert(sizeof(DirectoryEntry) == kDirEntrySize);
static_assert(offsetof(DirectoryEntry, nameBytes) == 64);
static_assert(offsetof(DirectoryEntry, type) == 66);
static_assert(offsetof(DirectoryEntry, color) == 67);
static_assert(offsetof(DirectoryEntry, left) == 68);
static_assert(offsetof(DirectoryEntry, child) == 76);
static_assert(offsetof(DirectoryEntry, clsid) == 80);
static_assert(offsetof(DirectoryEntry, stateBits) == 96);
static_assert(offsetof(DirectoryEntry, created) == 100);
static_assert(offsetof(DirectoryEntry, modified) == 108);
static_assert(offsetof(DirectoryEntry, startSector) == 116);
static_assert(offsetof(DirectoryEntry, size) == 120);

// --- The in-memory tree ---------------------------------------------------------------------
enum class NodeKind : std::uint8_t { Storage = kTypeStorage, Stream = kTypeStream, Root = kTypeRoot };
inline constexpr std::uint32_t kNoNode = 0xFFFFFFFF;
inline constexpr std::uint32_t kRootNode = 0;

// Stream bytes [streamOffset, streamOffset + length) lie at fileOffset of the base file.
struct Extent {
    std::uint64_t streamOffset;
    std::uint64_t fileOffset;
    std::uint64_t length;
};

// Dirty stream bytes are kept in pages of this size; bytes of a page past the stream's size
// are always zero.
inline constexpr std::size_t kPageSize = 4096;

// One element. Nodes live in one vector and name each other by index; a destroyed node stays
// in the vector, dead, so that indices never move while the file is open.
struct Node {
    std::u16string name;
    NodeKind kind = NodeKind::Stream;
    std::array<std::uint8_t, 16> clsid{};
    std::uint32_t stateBits = 0;
    std::uint64_t created = 0;
    std::uint64_t modified = 0;
    // Streams: the size; bytes below baseLimit not covered by a page come from `base` (the
    // committed file), every other byte is zero. baseLimit <= size.
    std::uint64_t size = 0;
    std::uint64_t baseLimit = 0;
    std::vector<Extent> base;
    std::vector<std::unique_ptr<std::uint8_t[]>> pages;   // null: the page is not dirty
    std::uint32_t parent = kNoNode;
    std::vector<std::uint32_t> children;   // storages and the root
    bool live = true;
    bool open = false;   // an open handle names it (set by the API front)

    bool IsStorage() const { return kind != NodeKind::Stream; }
};

// A copy of everything but the pages and the open mark. Throws std::bad_alloc.
Node CloneElement(const Node& node);
// The same for a node as it stands committed (it has no dirty pages).
Node CloneCommittedNode(const Node& node);
// CloneCommittedNode of every node, in order. Throws std::bad_alloc.
std::vector<Node> CloneCommittedTree(const std::vector<Node>& nodes);

// --- Names ----------------------------------------------------------------------------------
// UTF-8 to a valid element name; STG_E_INVALIDNAME for bad UTF-8, empty, too long or / \ : !.
[[nodiscard]] HRESULT MakeElementName(const char* utf8, std::u16string* out);
std::string ElementNameToUtf8(std::u16string_view name);
// The directory order: shorter names first, then unit by unit with ASCII case folding.
int CompareElementNames(std::u16string_view a, std::u16string_view b);
bool ElementNamesEqual(std::u16string_view a, std::u16string_view b);

// --- Reading ------------------------------------------------------------------------------
enum class ParseMode {
    Open,      // what every open does: every bound checked, tolerant of harmless oddities
    Strict,    // also the rules our writer keeps: exact chains, every sector accounted for,
               // FAT and DIFAT sectors marked, valid red-black trees in directory order
};

// Reads the whole directory of the file into nodes (the root at index 0, the tree in
// directory order). STG_E_INVALIDHEADER, STG_E_DOCFILECORRUPT, STG_E_INSUFFICIENTMEMORY or a
// read error; on failure *nodes is empty.
[[nodiscard]] HRESULT ParseCompoundFile(OleFile& file, ParseMode mode, std::vector<Node>* nodes);

// --- Stream contents ------------------------------------------------------------------------
// Copies count bytes at offset (offset + count <= node.size) from pages, the base file or zeros.
[[nodiscard]] HRESULT ReadNodeContent(OleFile* base, const Node& node, std::uint64_t offset,
                                      void* buffer, std::size_t count);
// Writes count bytes at offset, growing the stream; STG_E_MEDIUMFULL past kMaxStreamSize.
[[nodiscard]] HRESULT WriteNodeContent(OleFile* base, Node& node, std::uint64_t offset,
                                       const void* buffer, std::size_t count);
[[nodiscard]] HRESULT SetNodeSize(Node& node, std::uint64_t size);

// --- Writing --------------------------------------------------------------------------------
// Writes the live tree as a whole version-3 file into `out` (a new, empty file), reading
// stream bytes through `base` where they are not dirty. On success, (*newBase)[i] holds where
// node i's bytes lie in `out`; on failure (STG_E_INSUFFICIENTMEMORY among others) it is
// empty. Nothing in `nodes` changes.
[[nodiscard]] HRESULT WriteCompoundFile(const std::vector<Node>& nodes, OleFile* base, OleFile& out,
                                        std::vector<std::vector<Extent>>* newBase);

// The shape of a balanced red-black tree over `count` sorted items: for item i, its left and
// right child items (kNoStream for none) and colour; *rootItem is the top (kNoStream if none).
struct TreeSlot {
    std::uint32_t left;
    std::uint32_t right;
    std::uint8_t color;
};
void BuildBalancedTree(std::uint32_t count, std::vector<TreeSlot>* slots, std::uint32_t* rootItem);

}  // namespace lc::ole
