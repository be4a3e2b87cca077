// The store's stream: reading it whole at open, and writing new roots beside the ones the
// header on disk names. The promises this file keeps are listed at the top of Store.cpp
// (invariants 5 to 9); in short, a save writes only into space that no root of the header on
// disk uses, and its header last, so a torn save fails the checks at the next open and the
// previous header wins.
#include "platform/store/StoreInternal.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/Memory.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <new>
#include <unordered_set>

namespace lc::store {

namespace {

// ReadWholeStream and StreamWriter both cut their transfers to this size, and the writer also
// flushes its staging buffer on reaching it. A stream of 200000 bytes is therefore read in four
// calls: three of 65535 bytes and one of 3395.
constexpr std::uint32_t kMaxTransfer = 0xFFFF;  // bytes per read or write call

// Fuzzing builds take every checksum as right, so that the fuzzer reaches the structure
// checks behind them instead of stopping at the first changed byte.
#if defined(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
constexpr bool kTrustChecksums = true;
#else
constexpr bool kTrustChecksums = false;
#endif

// The flag is tested first, so a build that trusts checksums does not even compute them. The
// header, directory and block checks all go through here, which keeps the three in step when the
// flag changes.
bool ChecksumDiffers(const std::uint8_t* data, std::size_t size, std::uint64_t expected)
{
    return !kTrustChecksums && Checksum64(data, size) != expected;
}

}  // namespace

// The bytes are loaded low byte first and then swapped if the file has the other order. The bytes
// 12 34 (hex) give 0x3412 without swap and 0x1234 with it. Get32 and Get64 work the same way on
// wider fields.
std::uint16_t Get16(const std::uint8_t* p, ByteOrder order)
{
    const std::uint16_t v = LoadLE16(p);
    return order.swap ? ByteSwap16(v) : v;
}

std::uint32_t Get32(const std::uint8_t* p, ByteOrder order)
{
    const std::uint32_t v = LoadLE32(p);
    return order.swap ? ByteSwap32(v) : v;
}

std::uint64_t Get64(const std::uint8_t* p, ByteOrder order)
{
    const std::uint64_t v = LoadLE64(p);
    return order.swap ? ByteSwap64(v) : v;
}

// The mirror of Get16: swapping before a little-endian store yields the other byte order, so a
// value written and read back with the same ByteOrder comes out unchanged.
void Put16(std::uint8_t* p, std::uint16_t value, ByteOrder order)
{
    StoreLE16(p, order.swap ? ByteSwap16(value) : value);
}

void Put32(std::uint8_t* p, std::uint32_t value, ByteOrder order)
{
    StoreLE32(p, order.swap ? ByteSwap32(value) : value);
}

void Put64(std::uint8_t* p, std::uint64_t value, ByteOrder order)
{
    StoreLE64(p, order.swap ? ByteSwap64(value) : value);
}

// Decides whether blocks of this type can be sized and read at all. ParseDirectory applies it to
// every entry before any arithmetic uses the sizes, so later code may multiply and index by them
// without testing again.
bool IsUsableTypeEntry(const STORETYPEENTRY& entry)
{
    // A zero recordsPerBlock would leave no legal block count, since ParseDirectory demands a
    // count from 1 to recordsPerBlock. A zero recordSize would give records without bytes.
    if (entry.recordSize == 0 || entry.recordsPerBlock == 0)
        return false;
    // One factor is widened to 32 bits before the multiplication. The largest product, 65535 *
    // 65535 = 4294836225, still fits, so the comparison cannot be fooled by wrapping.
    if (std::uint32_t{entry.recordSize} * entry.recordsPerBlock > kMaxBlockBytes)
        return false;
    // The record id occupies the last four bytes of a record, so a shorter record would have its
    // id read from before its own start.
    if ((entry.flags & kTypeHasRecordId) && entry.recordSize < 4)
        return false;
    return true;
}

// ---- Parsing -----------------------------------------------------------------------------

namespace {

// Fields are read one by one instead of copying the 14 bytes over, because the four-byte head
// mixes one 16-bit word, which may need swapping, with two single bytes, which must not be
// swapped.
STORETYPEENTRY ReadTypeEntry(const std::uint8_t* p, ByteOrder order)
{
    STORETYPEENTRY e{};
    e.flags = Get16(p + offsetof(STORETYPEENTRY, flags), order);
    e.byte2 = p[offsetof(STORETYPEENTRY, byte2)];
    e.byte3 = p[offsetof(STORETYPEENTRY, byte3)];
    e.recordSize = Get16(p + offsetof(STORETYPEENTRY, recordSize), order);
    e.recordsPerBlock = Get16(p + offsetof(STORETYPEENTRY, recordsPerBlock), order);
    e.growth = Get16(p + offsetof(STORETYPEENTRY, growth), order);
    e.reserved10 = Get16(p + offsetof(STORETYPEENTRY, reserved10), order);
    e.reserved12 = Get16(p + offsetof(STORETYPEENTRY, reserved12), order);
    return e;
}

// Has to stay field for field the counterpart of ReadTypeEntry. The reserved words are carried
// through as they were read, so a save does not lose them.
void WriteTypeEntry(std::uint8_t* p, const STORETYPEENTRY& e, ByteOrder order)
{
    Put16(p + offsetof(STORETYPEENTRY, flags), e.flags, order);
    p[offsetof(STORETYPEENTRY, byte2)] = e.byte2;
    p[offsetof(STORETYPEENTRY, byte3)] = e.byte3;
    Put16(p + offsetof(STORETYPEENTRY, recordSize), e.recordSize, order);
    Put16(p + offsetof(STORETYPEENTRY, recordsPerBlock), e.recordsPerBlock, order);
    Put16(p + offsetof(STORETYPEENTRY, growth), e.growth, order);
    Put16(p + offsetof(STORETYPEENTRY, reserved10), e.reserved10, order);
    Put16(p + offsetof(STORETYPEENTRY, reserved12), e.reserved12, order);
}

// Presence is derived from the directory length alone: a zero length means the root does not
// exist. Nothing is checked against the stream here; ParseDirectory does that before using the
// offset.
RootInfo ReadRoot(const std::uint8_t* p, ByteOrder order)
{
    RootInfo r;
    r.directoryOffset = Get32(p + offsetof(StoreRootRecord, directoryOffset), order);
    r.directoryLength = Get32(p + offsetof(StoreRootRecord, directoryLength), order);
    r.directoryChecksum = Get64(p + offsetof(StoreRootRecord, directoryChecksum), order);
    r.nextId = static_cast<std::int32_t>(Get32(p + offsetof(StoreRootRecord, nextId), order));
    r.present = r.directoryLength != 0;
    return r;
}

// Writes nothing for an absent root and so relies on the caller having zeroed the destination,
// which EncodeHeader does first. ReadRoot then finds a zero length and reports the root absent
// again.
void WriteRoot(std::uint8_t* p, const RootInfo& r, ByteOrder order)
{
    if (!r.present)
        return;   // an absent root is all zero
    Put32(p + offsetof(StoreRootRecord, directoryOffset), r.directoryOffset, order);
    Put32(p + offsetof(StoreRootRecord, directoryLength), r.directoryLength, order);
    Put64(p + offsetof(StoreRootRecord, directoryChecksum), r.directoryChecksum, order);
    Put32(p + offsetof(StoreRootRecord, nextId), static_cast<std::uint32_t>(r.nextId), order);
}

// Absent means the slot shows no store signature, Invalid that the signature is there but the
// contents fail a check, Newer that the header is intact but its layout number is above the one
// this code knows. The callers turn these into three different errors when no slot is usable.
enum class SlotResult { Absent, Valid, Invalid, Newer };

// Examines one of the two header slots. It sets *sawSignature but does not clear it, so one flag
// can gather the answer over both slots. The header is filled in only after checksum and layout
// have passed, and it may still be rejected by the root checks, so its contents count only with a
// Valid result.
SlotResult ReadHeaderSlot(const std::uint8_t* bytes, std::size_t size, int slot,
                          HeaderInfo* header, ByteOrder* order, bool* sawSignature)
{
    const std::size_t at = std::size_t(slot) * kHeaderSlotSize;
    // A stream too short for this slot's record counts as having no header there. A short or empty
    // file thus ends as "not a store" and is not read past its end.
    if (at + sizeof(StoreHeaderRecord) > size)
        return SlotResult::Absent;
    const std::uint8_t* p = bytes + at;
    // The mark is read in the default order because the file's order is not known yet; how the
    // mark appears reveals it. With an unknown mark, *order stays as the caller passed it and
    // serves just for the signature test.
    const std::uint16_t mark = Get16(p + offsetof(StoreHeaderRecord, byteOrderMark), ByteOrder{});
    if (mark == kByteOrderMark)
        order->swap = false;
    else if (mark == kByteOrderMarkSwapped)
        order->swap = true;
    const std::uint16_t signature = Get16(p + offsetof(StoreHeaderRecord, signature), *order);
    if (signature != kStoreSignature)
        return SlotResult::Absent;
    *sawSignature = true;
    // Tested after the signature on purpose: a slot with the right signature and a broken mark is
    // a damaged store, not a foreign file.
    if (mark != kByteOrderMark && mark != kByteOrderMarkSwapped)
        return SlotResult::Invalid;
    const std::uint64_t stored = Get64(p + offsetof(StoreHeaderRecord, checksum), *order);
    // The checksum is the last field used and covers every byte of the record before it, including
    // the signature, the mark and both roots. EncodeHeader computes it over the same range.
    if (ChecksumDiffers(p, offsetof(StoreHeaderRecord, checksum), stored))
        return SlotResult::Invalid;
    const std::uint16_t layout = Get16(p + offsetof(StoreHeaderRecord, layout), *order);
    // Comes after the checksum, so a flipped bit in the layout field is reported as damage and not
    // as a file from a newer program.
    if (layout > kFormatLayout)
        return SlotResult::Newer;
    if (layout != kFormatLayout)
        return SlotResult::Invalid;
    header->slot = slot;
    header->formatWord = Get16(p + offsetof(StoreHeaderRecord, formatWord), *order);
    // Four characters, not a number: they are copied as bytes and are not swapped, whichever order
    // the file has.
    std::memcpy(header->fileType, p + offsetof(StoreHeaderRecord, fileType), 4);
    header->sequence = Get32(p + offsetof(StoreHeaderRecord, sequence), *order);
    const std::uint32_t flags = Get32(p + offsetof(StoreHeaderRecord, flags), *order);
    header->roots[0] = ReadRoot(p + offsetof(StoreHeaderRecord, saved), *order);
    header->roots[1] = ReadRoot(p + offsetof(StoreHeaderRecord, checkpoint), *order);
    // Every header names a saved root. SaveStoreFile keeps to this by storing the first root of a
    // new file as the saved one, even when asked for a checkpoint.
    if (!header->roots[0].present)
        return SlotResult::Invalid;
    // The flag and the second root state the same fact twice; a header in which they disagree is
    // refused instead of picking one of them.
    if (header->roots[1].present != ((flags & kHeaderHasCheckpoint) != 0))
        return SlotResult::Invalid;
    return SlotResult::Valid;
}

// Parses and checks one root's directory and every block it names.
bool ParseDirectory(const std::uint8_t* bytes, std::size_t size, ByteOrder order,
                    const RootInfo& root, DirectoryImage* dir)
{
    // The sum is taken in 64 bits. Offset 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32
    // bits and pass as lying inside the stream.
    const std::uint64_t dirEnd = std::uint64_t{root.directoryOffset} + root.directoryLength;
    if (root.directoryOffset < kDataStart || root.directoryLength < sizeof(StoreDirectoryRecord) ||
        dirEnd > size)
        return false;
    const std::uint8_t* p = bytes + root.directoryOffset;
    const std::size_t length = root.directoryLength;
    // Checked before any field is interpreted, so counts and offsets below come from bytes that
    // match what the header recorded. They are still range-checked, because a matching checksum
    // does not make the values sensible.
    if (ChecksumDiffers(p, length, root.directoryChecksum))
        return false;
    if (Get32(p + offsetof(StoreDirectoryRecord, magic), order) != kDirectoryMagic)
        return false;
    dir->formatWord = Get16(p + offsetof(StoreDirectoryRecord, formatWord), order);
    dir->kind = p[offsetof(StoreDirectoryRecord, kind)];
    const std::uint8_t typeCount = p[offsetof(StoreDirectoryRecord, typeCount)];
    const std::uint32_t listCount = Get32(p + offsetof(StoreDirectoryRecord, listCount), order);
    // The id is signed and stored as its 16-bit pattern: 0xFFFF on disk comes back as -1, which
    // stands for "no root list".
    dir->rootListId =
        static_cast<std::int16_t>(Get16(p + offsetof(StoreDirectoryRecord, rootListId), order));
    dir->nextListId =
        static_cast<std::int16_t>(Get16(p + offsetof(StoreDirectoryRecord, nextListId), order));
    const std::uint32_t blockCount = Get32(p + offsetof(StoreDirectoryRecord, blockCount), order);

    // `at` is the read position from here to the end. It moves past one entry at a time, and each
    // advance is preceded by a test that the entry still fits in the directory.
    std::size_t at = sizeof(StoreDirectoryRecord);
    if (at + std::size_t{typeCount} * sizeof(STORETYPEENTRY) > length)
        return false;
    dir->types.clear();
    for (std::uint8_t i = 0; i < typeCount; ++i) {
        const STORETYPEENTRY e = ReadTypeEntry(p + at, order);
        if (!IsUsableTypeEntry(e))
            return false;
        dir->types.push_back(e);
        at += sizeof(STORETYPEENTRY);
    }
    // Every list needs its entry: a count the bytes cannot hold is refused before anything
    // is reserved for it.
    if (listCount > (length - at) / sizeof(StoreListEntry) || blockCount > length / 16)
        return false;
    dir->lists.clear();
    // These reservations are bounded by the directory's real size through the test above, so a
    // huge count in a small file cannot cause a huge allocation.
    dir->lists.reserve(listCount);
    dir->extents.clear();
    dir->extents.reserve(std::size_t{blockCount} + 1);
    // The directory is an extent of its root like any block. It joins the overlap test below, and
    // its bytes are kept from reuse once the extents reach file.live.
    dir->extents.push_back(Extent{root.directoryOffset, root.directoryLength});
    std::unordered_set<std::int16_t> seen;
    std::uint64_t blocksSeen = 0;
    for (std::uint32_t i = 0; i < listCount; ++i) {
        if (at + sizeof(StoreListEntry) > length)
            return false;
        ListImage list;
        list.id = static_cast<std::int16_t>(Get16(p + at + offsetof(StoreListEntry, id), order));
        list.type = p[at + offsetof(StoreListEntry, type)];
        list.elementCount = Get32(p + at + offsetof(StoreListEntry, elementCount), order);
        const std::uint32_t blocks = Get32(p + at + offsetof(StoreListEntry, blockCount), order);
        at += sizeof(StoreListEntry);
        // Ids start at 1, and a repeated id is refused because insert reports false in `second`.
        // Lists are later found by id, so two with the same one could not be told apart.
        if (list.id < 1 || !seen.insert(list.id).second)
            return false;
        // Types are numbered from 4: with three type entries the valid values are 4, 5 and 6. The
        // lower bound must be tested first, as the index into dir->types is the difference.
        if (list.type < kFirstRecordType || list.type - kFirstRecordType >= typeCount)
            return false;
        const STORETYPEENTRY& type = dir->types[list.type - kFirstRecordType];
        if (blocks > (length - at) / sizeof(StoreBlockEntry))
            return false;
        // The count must fit a signed 32-bit number, although it is stored unsigned.
        if (list.elementCount > static_cast<std::uint32_t>(INT32_MAX))
            return false;
        list.blocks.reserve(blocks);
        std::uint64_t sum = 0;
        for (std::uint32_t b = 0; b < blocks; ++b) {
            BlockImage block;
            block.offset = Get32(p + at + offsetof(StoreBlockEntry, offset), order);
            block.count = Get32(p + at + offsetof(StoreBlockEntry, count), order);
            block.checksum = Get64(p + at + offsetof(StoreBlockEntry, checksum), order);
            at += sizeof(StoreBlockEntry);
            // Empty blocks are not allowed on disk, and CheckStoreIntegrity refuses them in memory
            // before a save. The upper bound also means a count fits in 16 bits, which BuildLists
            // relies on when it passes it to the translate callback.
            if (block.count == 0 || block.count > type.recordsPerBlock)
                return false;
            // Computed in 64 bits, together with the comparison after it, so that neither the
            // product nor offset plus size can wrap. The narrowing for the extent is harmless
            // because IsUsableTypeEntry has capped the record bytes at kMaxBlockBytes.
            const std::uint64_t bytesOf =
                sizeof(StoreBlockHeader) + std::uint64_t{block.count} * type.recordSize;
            if (block.offset < kDataStart || block.offset + bytesOf > size)
                return false;
            sum += block.count;
            list.blocks.push_back(block);
            dir->extents.push_back(Extent{block.offset, static_cast<std::uint32_t>(bytesOf)});
        }
        // The list's count is stored beside the block counts and must equal their sum. Blocks of
        // 100, 100 and 40 records need an elementCount of 240.
        if (sum != list.elementCount)
            return false;
        blocksSeen += blocks;
        dir->lists.push_back(std::move(list));
    }
    // The directory must be used up exactly: left-over bytes or a wrong block total mean that it
    // was not written by EncodeDirectory, which sizes its buffer to the byte.
    if (at != length || blocksSeen != blockCount)
        return false;
    if (dir->rootListId != -1 && !seen.count(dir->rootListId))
        return false;
    if (dir->nextListId < 1)
        return false;

    // No two parts of a root may share bytes: a block named twice, or a block inside the
    // directory, would tie the root in a knot.
    std::sort(dir->extents.begin(), dir->extents.end(),
              [](const Extent& a, const Extent& b) { return a.offset < b.offset; });
    // After sorting, comparing neighbours is enough to find any overlap. Touching extents are
    // fine: one of 500 bytes at 2000 may be followed by one at 2500, but not by one at 2499.
    for (std::size_t i = 1; i < dir->extents.size(); ++i) {
        if (std::uint64_t{dir->extents[i - 1].offset} + dir->extents[i - 1].length >
            dir->extents[i].offset)
            return false;
    }
    // Each block repeats its list id, type and count in its own header. Comparing them with the
    // directory catches a block that is intact but belongs elsewhere. This runs last since it
    // needs the bounds established in the first loop.
    for (const ListImage& list : dir->lists) {
        const STORETYPEENTRY& type = dir->types[list.type - kFirstRecordType];
        for (const BlockImage& block : list.blocks) {
            const std::uint8_t* b = bytes + block.offset;
            if (Get16(b + offsetof(StoreBlockHeader, magic), order) != kBlockMagic ||
                static_cast<std::int16_t>(Get16(b + offsetof(StoreBlockHeader, listId), order)) !=
                    list.id ||
                b[offsetof(StoreBlockHeader, type)] != list.type ||
                Get32(b + offsetof(StoreBlockHeader, count), order) != block.count)
                return false;
            // The checksum covers the records alone; the block header is checked by comparing its
            // fields above. Because of this the same value can later serve as the hash of the
            // records in memory.
            if (ChecksumDiffers(b + sizeof(StoreBlockHeader),
                                std::size_t{block.count} * type.recordSize, block.checksum))
                return false;
        }
    }
    return true;
}

}  // namespace

// Returns a pointer into the caller's buffer, good for as long as that buffer is. The offset must
// already have been checked by ParseDirectory, since nothing is tested here.
const std::uint8_t* BlockRecords(const std::uint8_t* bytes, const BlockImage& b)
{
    return bytes + b.offset + sizeof(StoreBlockHeader);
}

// Picks the header to believe: both slots are read, the valid ones are ordered newest first, and
// the first whose roots all parse wins. *image is assigned only on success, so a failed call
// leaves it as it was.
ErrCode ParseStoreImage(const std::uint8_t* bytes, std::size_t size, StoreImage* image)
{
    struct Candidate {
        HeaderInfo header;
        ByteOrder order;
    };
    std::vector<Candidate> candidates;
    bool sawSignature = false;
    bool sawNewer = false;
    for (int slot = 0; slot < 2; ++slot) {
        Candidate c;
        const SlotResult r = ReadHeaderSlot(bytes, size, slot, &c.header, &c.order, &sawSignature);
        if (r == SlotResult::Valid)
            candidates.push_back(c);
        sawNewer |= r == SlotResult::Newer;
    }
    if (!sawSignature)
        return Fail(kErrStoreNotStore);
    // The newer sequence first, in serial-number order so that wrapping does not matter.
    if (candidates.size() == 2 &&
        static_cast<std::int32_t>(candidates[1].header.sequence - candidates[0].header.sequence) > 0)
        std::swap(candidates[0], candidates[1]);
    // A header is accepted as a whole or not at all: a damaged checkpoint root rejects it even if
    // its saved root is good, and the older header gets its turn. Each try parses into a fresh
    // StoreImage, so nothing of a failed one is carried over.
    for (const Candidate& c : candidates) {
        StoreImage parsed;
        parsed.header = c.header;
        parsed.order = c.order;
        bool ok = ParseDirectory(bytes, size, c.order, c.header.roots[0], &parsed.roots[0]);
        if (ok && c.header.roots[1].present)
            ok = ParseDirectory(bytes, size, c.order, c.header.roots[1], &parsed.roots[1]);
        if (ok) {
            *image = std::move(parsed);
            return kNoErr;
        }
    }
    // Reached with at least one signature seen but no usable header. A slot with a newer layout
    // takes precedence over damage, because then the file is probably sound and just not readable
    // here.
    return Fail(sawNewer ? kErrStoreNewerLayout : kErrStoreDamaged);
}

// ---- Encoding ----------------------------------------------------------------------------

void EncodeBlock(std::uint8_t* out, std::int16_t listId, std::uint8_t type, std::uint32_t count,
                 const std::uint8_t* records, std::size_t recordBytes, ByteOrder order)
{
    // Nothing else in this function touches the bytes between the header fields, so without this
    // they would carry whatever the reused buffer last held.
    std::memset(out, 0, sizeof(StoreBlockHeader));
    Put16(out + offsetof(StoreBlockHeader, magic), kBlockMagic, order);
    Put16(out + offsetof(StoreBlockHeader, listId), static_cast<std::uint16_t>(listId), order);
    out[offsetof(StoreBlockHeader, type)] = type;
    Put32(out + offsetof(StoreBlockHeader, count), count, order);
    std::memcpy(out + sizeof(StoreBlockHeader), records, recordBytes);
}

// Lays out the fixed record, then the type entries, then each list entry directly followed by its
// block entries, in the order ParseDirectory walks them. The block entries must already be final,
// since their offsets and checksums are copied in and the whole buffer is checksummed afterwards.
std::vector<std::uint8_t> EncodeDirectory(std::uint16_t formatWord, std::uint8_t kind,
                                          const std::vector<STORETYPEENTRY>& types,
                                          std::int16_t rootListId, std::int16_t nextListId,
                                          const std::vector<DirectoryListOut>& lists,
                                          ByteOrder order)
{
    std::size_t blocks = 0;
    for (const DirectoryListOut& l : lists)
        blocks += l.blocks.size();
    // The size is worked out in advance and the vector starts zeroed, so unset bytes are 0 and the
    // write position ends exactly at the buffer's end.
    std::vector<std::uint8_t> out(sizeof(StoreDirectoryRecord) +
                                  types.size() * sizeof(STORETYPEENTRY) +
                                  lists.size() * sizeof(StoreListEntry) +
                                  blocks * sizeof(StoreBlockEntry));
    std::uint8_t* p = out.data();
    Put32(p + offsetof(StoreDirectoryRecord, magic), kDirectoryMagic, order);
    Put16(p + offsetof(StoreDirectoryRecord, formatWord), formatWord, order);
    p[offsetof(StoreDirectoryRecord, kind)] = kind;
    p[offsetof(StoreDirectoryRecord, typeCount)] = static_cast<std::uint8_t>(types.size());
    Put32(p + offsetof(StoreDirectoryRecord, listCount), static_cast<std::uint32_t>(lists.size()),
          order);
    Put16(p + offsetof(StoreDirectoryRecord, rootListId), static_cast<std::uint16_t>(rootListId),
          order);
    Put16(p + offsetof(StoreDirectoryRecord, nextListId), static_cast<std::uint16_t>(nextListId),
          order);
    Put32(p + offsetof(StoreDirectoryRecord, blockCount), static_cast<std::uint32_t>(blocks), order);
    std::size_t at = sizeof(StoreDirectoryRecord);
    for (const STORETYPEENTRY& e : types) {
        WriteTypeEntry(p + at, e, order);
        at += sizeof(STORETYPEENTRY);
    }
    for (const DirectoryListOut& l : lists) {
        Put16(p + at + offsetof(StoreListEntry, id), static_cast<std::uint16_t>(l.id), order);
        p[at + offsetof(StoreListEntry, type)] = l.type;
        Put32(p + at + offsetof(StoreListEntry, elementCount), l.elementCount, order);
        Put32(p + at + offsetof(StoreListEntry, blockCount),
              static_cast<std::uint32_t>(l.blocks.size()), order);
        at += sizeof(StoreListEntry);
        for (const StoreBlockEntry& b : l.blocks) {
            Put32(p + at + offsetof(StoreBlockEntry, offset), b.offset, order);
            Put32(p + at + offsetof(StoreBlockEntry, count), b.count, order);
            Put64(p + at + offsetof(StoreBlockEntry, checksum), b.checksum, order);
            at += sizeof(StoreBlockEntry);
        }
    }
    return out;
}

// Builds the complete slot in memory, unused tail included. The slot number itself is not stored;
// it is given by where the caller writes the buffer.
void EncodeHeader(std::uint8_t* out, const HeaderInfo& header, ByteOrder order)
{
    std::memset(out, 0, kHeaderSlotSize);
    Put16(out + offsetof(StoreHeaderRecord, signature), kStoreSignature, order);
    Put16(out + offsetof(StoreHeaderRecord, byteOrderMark), kByteOrderMark, order);
    Put16(out + offsetof(StoreHeaderRecord, formatWord), header.formatWord, order);
    Put16(out + offsetof(StoreHeaderRecord, layout), kFormatLayout, order);
    std::memcpy(out + offsetof(StoreHeaderRecord, fileType), header.fileType, 4);
    Put32(out + offsetof(StoreHeaderRecord, sequence), header.sequence, order);
    Put32(out + offsetof(StoreHeaderRecord, flags),
          header.roots[1].present ? kHeaderHasCheckpoint : 0, order);
    WriteRoot(out + offsetof(StoreHeaderRecord, saved), header.roots[0], order);
    WriteRoot(out + offsetof(StoreHeaderRecord, checkpoint), header.roots[1], order);
    // Must remain the last store into the record: any field set after it would make ReadHeaderSlot
    // reject the slot.
    Put64(out + offsetof(StoreHeaderRecord, checksum),
          Checksum64(out, offsetof(StoreHeaderRecord, checksum)), order);
}

// ---- Opening -----------------------------------------------------------------------------

namespace {

// Yields null when no callbacks are set. The entry points test for that once and hand a reference
// to the helpers, which therefore do not test again.
const StorageCallbacks* Callbacks()
{
    return VMGetStorageCallbacks();
}

// Reads the stream into one buffer so that every offset can be checked before it is followed. An
// empty stream succeeds with an empty buffer and is turned down later by ParseStoreImage for lack
// of a signature.
ErrCode ReadWholeStream(const StorageCallbacks& cb, _FILESPEC& spec, std::vector<std::uint8_t>* out)
{
    std::uint32_t length = 0;
    if (ErrCode err = cb.getEOF(&spec, &length); err != kNoErr)
        return err;
    try {
        out->resize(length);
    } catch (const std::bad_alloc&) {
        return Fail(kErrNoMemory);
    }
    for (std::uint32_t done = 0; done < length;) {
        // Taking the minimum with what is left keeps `done` from passing `length`, so the 32-bit
        // counter cannot wrap even for a stream near 4 GB.
        const std::uint32_t n = std::min(kMaxTransfer, length - done);
        if (ErrCode err = cb.read(&spec, done, n, out->data() + done); err != kNoErr)
            return err;
        done += n;
    }
    return kNoErr;
}

// Whether another open store of this process has the file open.
bool IsHeldByAnotherStore(const StorageCallbacks& cb, const Store& store)
{
    bool held = false;
    TheRegistry().stores.ForEach([&](std::uint32_t, const Store& other) {
        if (&other != &store && other.hasFile && cb.sameFile(&store.spec, &other.spec))
            held = true;
    });
    return held;
}

// Opens the file as the retry mode asks; *writable tells how it was opened.
ErrCode OpenForMode(const StorageCallbacks& cb, Store& store, std::int16_t retryMode, bool asCopy,
                    bool* writable)
{
    _FILESPEC& spec = store.spec;
    *writable = false;
    const bool held = IsHeldByAnotherStore(cb, store);
    if (asCopy)
        return held ? Fail(kErrFileInUse) : cb.open(&spec, 0);

    const ErrCode rw = held ? kErrNotOpened : cb.open(&spec, 1);
    if (rw == kNoErr) {
        *writable = true;
        return kNoErr;
    }
    // Errors other than "not opened" are passed on as they are; a read-only attempt would tell
    // nothing more about them.
    if (rw != kErrNotOpened)
        return rw;
    // Not for writing: a read-only open tells whether the file is there, readable or busy.
    const ErrCode ro = held ? kErrFileInUse : cb.open(&spec, 0);
    // In this mode the probe's stream is the result: it stays open, with *writable still false,
    // and OpenStoreFile derives readOnly from that.
    if (retryMode == 2)
        return ro;   // open read-only, or fail with the reason
    if (ro == kNoErr)
        IgnoreCode(cb.close(&spec), "a probe: nothing was written");
    if (ro != kNoErr && ro != kErrFileInUse)
        return ro;   // missing, or not a store file
    if (retryMode == 1)
        return Fail(kErrStoreNotWritable);
    return Fail(ro == kNoErr ? kErrStoreFileReadOnly : kErrStoreFileInUse);
}

// The answer of FSTranslateRunStart: set only around a call of the translate callback, and
// put back after it, so that a callback opening a store of its own leaves it as it found it.
std::uint32_t g_translateRunStart = 0;

class TranslateRun {
public:
    // Saves the outer value and restores it in the destructor, so every way out of the callback,
    // early error returns included, puts it back. With an outer run at 200 and a nested one at 0,
    // the value is 200 again once the nested object is gone. Copying is disabled because a second
    // destructor would restore the value at the wrong time.
    explicit TranslateRun(std::uint32_t start) : m_previous(g_translateRunStart)
    {
        g_translateRunStart = start;
    }
    ~TranslateRun() { g_translateRunStart = m_previous; }
    TranslateRun(const TranslateRun&) = delete;
    TranslateRun& operator=(const TranslateRun&) = delete;

private:
    std::uint32_t m_previous;
};

// Turns a parsed root into live lists, blocks and id indexes. It may stop with some lists already
// added; OpenStoreFile then clears them. All offsets and counts were checked by ParseDirectory, so
// the copying below does not test them again.
ErrCode BuildLists(Store& store, const std::vector<std::uint8_t>& bytes, const StoreImage& image,
                   int root)
{
    const DirectoryImage& dir = image.roots[root];
    // The translate callback knows the records of the description it came with: a list whose
    // records have another size there (an older layout) cannot be translated without reading
    // past its records.
    const std::vector<STORETYPEENTRY> described = store.typeEntries;
    // `described` is a copy taken before typeEntries is replaced by the file's table a few lines
    // down; a reference would end up comparing the file with itself. For a type below 4 the
    // subtraction wraps to a huge index, but the first condition stops before it is used.
    auto translatable = [&](std::uint8_t type, std::uint16_t recordSize) {
        const std::size_t entry = type - kFirstRecordType;
        return type >= kFirstRecordType && entry < described.size() &&
               described[entry].recordSize == recordSize;
    };
    store.formatWord = dir.formatWord;
    store.kind = dir.kind;
    store.typeEntries = dir.types;
    store.types.clear();
    for (const STORETYPEENTRY& e : dir.types)
        store.types.push_back(MakeTypeInfo(e));
    store.rootListId = dir.rootListId;
    store.nextListId = dir.nextListId;
    store.nextId = image.header.roots[root].nextId;
    if (!IsIssuableId(store.nextId))
        store.nextId = 1;   // raised above every id read below

    const bool foreign = image.order.swap;
    // Refused before any block is built: records are opaque here, and without the program's
    // callback their inner fields cannot be swapped.
    if (foreign && !store.translate)
        return Fail(kErrStoreForeignOrder);
    for (const ListImage& li : dir.lists) {
        const TypeInfo info = MakeTypeInfo(dir.types[li.type - kFirstRecordType]);
        // A list without blocks passes even if its record size has changed, since there is nothing
        // to translate.
        if (foreign && !li.blocks.empty() && !translatable(li.type, info.recordSize))
            return Fail(kErrStoreForeignOrder);
        auto list = std::make_unique<StoreList>(store, li.id, li.type, info);
        list->blocks.reserve(li.blocks.size());
        std::uint32_t runStart = 0;   // the list index of the block's first record
        for (const BlockImage& bi : li.blocks) {
            auto block = std::unique_ptr<Block>(new (std::nothrow) Block);
            if (!block)
                return Fail(kErrNoMemory);
            // A block gets exactly the bytes its records take, and its capacity is set to its
            // count, so it starts without spare room.
            const std::size_t recordBytes = std::size_t{bi.count} * info.recordSize;
            block->data = static_cast<std::uint8_t*>(
                VMAllocateUnfilled(static_cast<std::uint32_t>(recordBytes)));
            if (!block->data)
                return Fail(kErrNoMemory);
            std::memcpy(block->data, BlockRecords(bytes.data(), bi), recordBytes);
            block->count = bi.count;
            block->capacity = bi.count;
            block->list = list.get();
            std::unique_ptr<BlockRef> ref(new (std::nothrow) BlockRef{block.get()});
            if (!ref)
                return Fail(kErrNoMemory);
            // The registry takes over the BlockRef, while the block itself stays with its list and
            // keeps the handle. Handle 0 is taken as failure and reported as a store that is too
            // large.
            block->handle = TheRegistry().blocks.Add(std::move(ref));
            if (block->handle == 0)
                return Fail(kErrStoreTooLarge);
            if (foreign) {
                // The records are now in this platform's order and no longer those on disk:
                // the next real save writes every block again.
                const TranslateRun run(runStart);
                if (ErrCode err = store.translate(li.type, block->data,
                                                  static_cast<std::uint16_t>(bi.count));
                    err != kNoErr)
                    return err;
                block->dirty = true;
            } else {
                // A block in native order is the same as its copy on disk. Remembering its place
                // lets PlanRoot refer to it again without rewriting it, and the checksum doubles
                // as the hash of the records.
                block->dirty = false;
                block->disk = StoreBlockEntry{bi.offset, bi.count, bi.checksum};
                block->recordsHash = bi.checksum;
            }
            // Advances to the list index of the next block's first record. Blocks of 100, 100 and
            // 40 records are translated with run starts 0, 100 and 200.
            runStart += bi.count;
            list->blocks.push_back(std::move(block));
        }
        list->count = li.elementCount;
        // Builds the running totals: counts of 100, 100 and 40 give firsts of 0, 100 and 200.
        // CheckStoreIntegrity demands exactly these values and the matching positions before each
        // save.
        list->firsts.resize(list->blocks.size());
        for (std::size_t i = 0; i < list->blocks.size(); ++i) {
            list->blocks[i]->position = i;
            list->firsts[i] = i == 0 ? 0 : list->firsts[i - 1] + list->blocks[i - 1]->count;
        }
        // Runs after translation, so ids are read in native order even from a foreign file.
        // Uniqueness is tested against this list's own index, and NoteId then lets the store's id
        // counter take account of each id found.
        if (info.hasIds) {
            if (!list->ids.Reserve(list->count))
                return Fail(kErrNoMemory);
            for (auto& b : list->blocks) {
                for (std::uint32_t s = 0; s < b->count; ++s) {
                    const std::int32_t value = list->ReadId(*b, s);
                    if (!IsIssuableId(value) || list->ids.Find(value))
                        return Fail(kErrStoreDamaged);   // a duplicate or impossible id
                    if (!list->ids.Put(value, b->handle, s))
                        return Fail(kErrNoMemory);
                    store.NoteId(value);
                }
            }
        }
        if (!store.AddList(std::move(list)))
            return Fail(kErrNoMemory);
    }
    // A list id at or past the counter would be issued twice.
    if (!store.lists.empty() && store.lists.rbegin()->first >= store.nextListId &&
        store.lists.rbegin()->first < INT16_MAX)
        store.nextListId = static_cast<std::int16_t>(store.lists.rbegin()->first + 1);
    return kNoErr;
}

}  // namespace

// Opens the stream, reads it whole, checks it, chooses a root and builds the lists; the store's
// file state is filled in only when all that has worked. Every failure after the stream is open
// has to go through `fail`, or the stream would stay open and half-built lists would remain.
ErrCode OpenStoreFile(Store& store, std::int16_t retryMode, bool asCopy, std::uint16_t* formatWord)
{
    const StorageCallbacks* cb = Callbacks();
    if (!cb)
        return Fail(kErrStoreNoCallbacks);
    bool writable = false;
    if (ErrCode err = OpenForMode(*cb, store, retryMode, asCopy, &writable); err != kNoErr)
        return err;

    auto fail = [&](ErrCode err) {
        IgnoreCode(cb->close(&store.spec), "the open failed: nothing was written");
        store.ClearLists();
        return err;
    };
    std::vector<std::uint8_t> bytes;
    if (ErrCode err = ReadWholeStream(*cb, store.spec, &bytes); err != kNoErr)
        return fail(err);
    StoreImage image;
    if (ErrCode err = ParseStoreImage(bytes.data(), bytes.size(), &image); err != kNoErr)
        return fail(err);
    const bool hasCheckpoint = image.header.roots[1].present;
    // Mode 0 leaves the choice between the last save and the later checkpoint to the caller, who
    // can repeat the call: mode 2 takes the checkpoint, mode 1 the saved root.
    if (retryMode == 0 && hasCheckpoint)
        return fail(Fail(kErrStoreCheckpointPending));
    const int root = retryMode == 2 && hasCheckpoint ? 1 : 0;
    // Reported before the lists are built, so the caller learns the file's version even when
    // building them fails. The pointer may be null.
    if (formatWord)
        *formatWord = image.roots[root].formatWord;
    if (ErrCode err = BuildLists(store, bytes, image, root); err != kNoErr)
        return fail(err);

    store.checkpoint = root == 1;
    store.changed = root == 1;   // the state differs from the last real save
    store.unwritten = false;
    store.readOnly = !writable;
    // Everything is in memory by now, so the stream can go. The store ends without a file and is
    // writable whatever the file allowed, while `changed` keeps the value set above.
    if (asCopy) {
        IgnoreCode(cb->close(&store.spec), "read whole; opened read-only");
        store.hasFile = false;
        store.checkpoint = false;
        store.readOnly = false;
        store.spec.flags |= kSpecNoOwnFile;
        store.file = FileState{};
        return kNoErr;
    }
    store.hasFile = true;
    // The header and the extents of both roots are kept because the next save needs them: the
    // header to pick the other slot and the next sequence number, the extents to know which bytes
    // must not be overwritten.
    store.file.onDisk = true;
    store.file.header = image.header;
    store.file.order = image.order;
    store.file.live[0] = image.roots[0].extents;
    store.file.live[1] = hasCheckpoint ? image.roots[1].extents : std::vector<Extent>{};
    store.file.streamLength = static_cast<std::uint32_t>(bytes.size());
    return kNoErr;
}

// Drops the connection to the file but leaves lists and blocks alone, which CopyStoreToFile
// depends on when it moves a store to a new file. A second call does nothing more, since both
// handles are zeroed here.
void CloseStoreFile(Store& store)
{
    if (const StorageCallbacks* cb = Callbacks(); cb && (store.spec.storage || store.spec.stream))
        IgnoreCode(cb->close(&store.spec), "uncommitted changes are dropped on purpose");
    store.spec.storage = 0;
    store.spec.stream = 0;
    store.hasFile = false;
    store.file = FileState{};
}

// ---- Writing -----------------------------------------------------------------------------

namespace {

// Free space of a stream: the gaps between the extents in use, and the tail.
class SpaceAllocator {
public:
    // Walks the used extents in offset order and records the hole before each one. With `end` at
    // 2000 and extents of 500 bytes at 2000 and 100 bytes at 3000, it finds a gap of 500 bytes at
    // 2500 and sets the tail to 3100.
    explicit SpaceAllocator(const std::vector<Extent>& used)
    {
        std::vector<Extent> sorted = used;
        std::sort(sorted.begin(), sorted.end(),
                  [](const Extent& a, const Extent& b) { return a.offset < b.offset; });
        std::uint64_t end = kDataStart;
        for (const Extent& e : sorted) {
            if (e.offset > end)
                m_gaps.emplace(static_cast<std::uint32_t>(e.offset - end),
                               static_cast<std::uint32_t>(end));
            // The maximum is needed because the list may name the same bytes twice: saved root and
            // checkpoint share the blocks that did not change between them. Plain assignment could
            // move `end` backwards and offer used space as free.
            end = std::max<std::uint64_t>(end, std::uint64_t{e.offset} + e.length);
        }
        m_tail = end;
    }

    // The offset of `length` free bytes; false when the stream would pass 4 GB.
    bool Allocate(std::uint32_t length, std::uint32_t* offset)
    {
        // The map is ordered by length, so this finds the smallest gap that is large enough.
        // Taking 200 bytes from a 500-byte gap at 2500 returns 2500 and puts back a gap of 300
        // bytes at 2700.
        auto it = m_gaps.lower_bound(length);
        if (it != m_gaps.end()) {
            *offset = it->second;
            const std::uint32_t left = it->first - length;
            const std::uint32_t at = it->second + length;
            // Offset and remainder are computed before this line because erasing the entry
            // invalidates the iterator.
            m_gaps.erase(it);
            if (left > 0)
                m_gaps.emplace(left, at);
            return true;
        }
        if (m_tail + length > 0xFFFFFC00ull)
            return false;   // setEOF rounds up by a kilobyte, which must still fit in 32 bits
        *offset = static_cast<std::uint32_t>(m_tail);
        m_tail += length;
        return true;
    }

    std::uint64_t End() const { return m_tail; }

private:
    // A multimap, since several gaps may have the same length.
    std::multimap<std::uint32_t, std::uint32_t> m_gaps;   // length -> offset
    std::uint64_t m_tail = kDataStart;
};

// Writes pieces in offset order, packing neighbours into calls of at most kMaxTransfer bytes.
class StreamWriter {
public:
    // Keeps references to the callbacks and the spec, so both must outlive the writer. There is no
    // flushing destructor: bytes still staged are lost unless Finish is called.
    StreamWriter(const StorageCallbacks& cb, _FILESPEC& spec) : m_cb(cb), m_spec(spec) {}

    // Copies the data, so the caller may reuse its buffer at once, as WritePlan does. kNoErr means
    // staged or written; a failure of staged bytes shows up in a later call or in Finish.
    ErrCode Write(std::uint32_t offset, const std::uint8_t* data, std::size_t length)
    {
        if (m_err != kNoErr)
            return m_err;   // the first error wins
        // A jump in the offset ends the current run. This also fixes the order of the calls:
        // earlier bytes are handed over before those at the new place, which SaveStoreFile needs
        // for its header.
        if (!m_staged.empty() && m_start + m_staged.size() != offset)
            Flush();
        if (m_staged.empty())
            m_start = offset;
        // Fills the buffer up to the limit and flushes each time it is full. Writing 100000 bytes
        // at offset 2000 issues one call of 65535 bytes at 2000 and leaves 34465 bytes staged for
        // offset 67535.
        while (length > 0 && m_err == kNoErr) {
            const std::size_t room = kMaxTransfer - m_staged.size();
            const std::size_t take = std::min(room, length);
            m_staged.insert(m_staged.end(), data, data + take);
            data += take;
            length -= take;
            if (m_staged.size() == kMaxTransfer)
                Flush();
        }
        return m_err;
    }

    ErrCode Finish()
    {
        Flush();
        return m_err;
    }

private:
    void Flush()
    {
        if (m_staged.empty() || m_err != kNoErr) {
            m_staged.clear();
            return;
        }
        m_err = m_cb.write(&m_spec, m_start, static_cast<std::uint32_t>(m_staged.size()),
                           m_staged.data());
        // Moving the start along lets the rest of a long piece be staged without setting an offset
        // anew.
        m_start += static_cast<std::uint32_t>(m_staged.size());
        m_staged.clear();
    }

    const StorageCallbacks& m_cb;
    _FILESPEC& m_spec;
    std::vector<std::uint8_t> m_staged;
    std::uint32_t m_start = 0;
    ErrCode m_err = kNoErr;
};

// A root about to be written: where each block goes and what the directory says.
struct RootPlan {
    struct Piece {
        Block* block = nullptr;   // null: the directory
        StoreBlockEntry entry{};
    };
    std::vector<Piece> writes;                  // blocks to write, with their new places
    // Covers the unchanged blocks too, whereas `writes` has just those that need new bytes;
    // ApplyPlan goes through this one.
    std::vector<std::pair<Block*, StoreBlockEntry>> placed;   // every block and its place
    std::vector<std::uint8_t> directory;
    Extent directoryExtent;
    std::vector<Extent> extents;                // the new root's extents, sorted
    std::uint64_t end = 0;                      // the stream length the writes need
};

// Plans a root of the store's present state. `rewriteAll` ignores the blocks' places on disk
// (a new file).
ErrCode PlanRoot(const Store& store, SpaceAllocator& space, bool rewriteAll, RootPlan* plan)
{
    std::vector<DirectoryListOut> lists;
    lists.reserve(store.lists.size());
    std::size_t blockCount = 0;
    for (const auto& [id, list] : store.lists)
        blockCount += list->blocks.size();
    plan->placed.reserve(blockCount);
    plan->extents.reserve(blockCount + 1);
    for (const auto& [id, list] : store.lists) {
        DirectoryListOut out;
        out.id = id;
        out.type = list->type;
        out.elementCount = list->count;
        out.blocks.reserve(list->blocks.size());
        for (const auto& bp : list->blocks) {
            Block& b = *bp;
            StoreBlockEntry entry = b.disk;
            const std::uint32_t length =
                static_cast<std::uint32_t>(sizeof(StoreBlockHeader) + std::size_t{b.count} * list->info.recordSize);
            // The count is compared as well as the flag, so a block whose disk entry describes
            // another number of records is written again even if it is not marked dirty.
            if (rewriteAll || b.dirty || entry.count != b.count) {
                if (!space.Allocate(length, &entry.offset))
                    return Fail(kErrStoreTooLarge);
                entry.count = b.count;
                entry.checksum = Checksum64(b.data, std::size_t{b.count} * list->info.recordSize);
                plan->writes.push_back(RootPlan::Piece{&b, entry});
            }
            out.blocks.push_back(entry);
            plan->placed.emplace_back(&b, entry);
            plan->extents.push_back(Extent{entry.offset, length});
        }
        lists.push_back(std::move(out));
    }
    // Has to follow the loop, because the directory contains the final offset and checksum of
    // every block. It gets space of its own each time, even if nothing but the counters changed.
    plan->directory = EncodeDirectory(store.formatWord, store.kind, store.typeEntries,
                                      store.rootListId, store.nextListId, lists, ByteOrder{});
    const std::uint32_t dirLength = static_cast<std::uint32_t>(plan->directory.size());
    if (!space.Allocate(dirLength, &plan->directoryExtent.offset))
        return Fail(kErrStoreTooLarge);
    plan->directoryExtent.length = dirLength;
    plan->extents.push_back(plan->directoryExtent);
    std::sort(plan->extents.begin(), plan->extents.end(),
              [](const Extent& a, const Extent& b) { return a.offset < b.offset; });
    // Offset order brings neighbouring pieces together, which is what lets StreamWriter join them
    // into larger calls.
    std::sort(plan->writes.begin(), plan->writes.end(),
              [](const RootPlan::Piece& a, const RootPlan::Piece& b) {
                  return a.entry.offset < b.entry.offset;
              });
    plan->end = space.End();
    return kNoErr;
}

// The checksum is taken over the encoded bytes that WritePlan writes, so the plan's directory must
// not be altered between the two.
RootInfo RootOf(const Store& store, const RootPlan& plan)
{
    RootInfo r;
    r.present = true;
    r.directoryOffset = plan.directoryExtent.offset;
    r.directoryLength = plan.directoryExtent.length;
    r.directoryChecksum = Checksum64(plan.directory.data(), plan.directory.size());
    r.nextId = store.nextId;
    return r;
}

// Writes the planned blocks and directory; `progress` hears of each batch of blocks.
template <typename Progress>
ErrCode WritePlan(StreamWriter& writer, const RootPlan& plan, Progress&& progress)
{
    std::vector<std::uint8_t> encoded;
    std::uint32_t sinceReport = 0;
    for (const RootPlan::Piece& piece : plan.writes) {
        const Block& b = *piece.block;
        const std::size_t recordBytes = std::size_t{b.count} * b.list->info.recordSize;
        // One buffer serves all blocks; resizing sets it to header plus records, and EncodeBlock
        // fills all of it.
        encoded.resize(sizeof(StoreBlockHeader) + recordBytes);
        EncodeBlock(encoded.data(), b.list->id, b.list->type, b.count, b.data, recordBytes,
                    ByteOrder{});
        if (ErrCode err = writer.Write(piece.entry.offset, encoded.data(), encoded.size());
            err != kNoErr)
            return err;
        if (++sinceReport == 64) {
            if (ErrCode err = progress(sinceReport); err != kNoErr)
                return err;
            sinceReport = 0;
        }
    }
    if (ErrCode err = writer.Write(plan.directoryExtent.offset, plan.directory.data(),
                                   plan.directory.size());
        err != kNoErr)
        return err;
    if (sinceReport > 0)
        return progress(sinceReport);
    return kNoErr;
}

// Grows the stream to `end` before the writes, so a full disk shows before anything is written.
ErrCode GrowStream(const StorageCallbacks& cb, _FILESPEC& spec, std::uint64_t end,
                   std::uint32_t* streamLength)
{
    if (end <= *streamLength)
        return kNoErr;
    if (ErrCode err = cb.setEOF(&spec, static_cast<std::uint32_t>(end)); err != kNoErr)
        return err;
    // The length is asked for again because setEOF may round it up. If that query fails or returns
    // less than was asked for, the requested end is recorded instead.
    std::uint32_t length = 0;
    if (cb.getEOF(&spec, &length) == kNoErr && length >= end)
        *streamLength = length;
    else
        *streamLength = static_cast<std::uint32_t>(end);
    return kNoErr;
}

// Call this only after the flush has succeeded. Done earlier, a failed save would leave blocks
// marked clean at places that no header names, and the next save would refer to them without
// writing them.
void ApplyPlan(const RootPlan& plan)
{
    for (const auto& [block, entry] : plan.placed) {
        block->disk = entry;
        block->recordsHash = entry.checksum;
        block->dirty = false;
    }
}

// Both roots count as in use, so a save destroys neither the last save nor the checkpoint. Blocks
// shared by the two appear twice, which SpaceAllocator copes with.
std::vector<Extent> UsedExtents(const FileState& file)
{
    std::vector<Extent> used = file.live[0];
    used.insert(used.end(), file.live[1].begin(), file.live[1].end());
    return used;
}

}  // namespace

// Finds changes made through pointers instead of store calls, so it has to run before PlanRoot
// looks at the dirty flags. Lists not marked exposed are skipped without looking at their records.
ErrCode CatchPointerWrites(Store& store)
{
    for (auto& [id, list] : store.lists) {
        if (!list->exposed)
            continue;
        bool changed = false;
        if (ErrCode err = list->FindPointerWrites(&changed); err != kNoErr)
            return err;
        if (changed)
            store.MarkChanged();
        // Cleared only after the comparison above, so writes made before the last writable handle
        // went away are still caught this once.
        if (list->writableHandles == 0)
            list->exposed = false;
    }
    return kNoErr;
}

// Writes in a fixed order: blocks and directory into free space, then the header into the other
// slot, then the flush. The store's file state and the blocks' disk entries change only after
// that, so after an error they still describe the previous root and the call can be repeated.
ErrCode SaveStoreFile(Store& store, SaveKind kind)
{
    const StorageCallbacks* cb = Callbacks();
    if (!cb)
        return Fail(kErrStoreNoCallbacks);
    if (store.failure != kNoErr)
        return store.failure;
    if (ErrCode err = CatchPointerWrites(store); err != kNoErr)
        return err;
    // A store that fails this check is marked as failed for good: later saves and copies return at
    // the test above and cannot replace a good file with bad contents.
    if (!CheckStoreIntegrity(store)) {
        store.failure = kErrStoreFailed;
        return Fail(kErrStoreFailed);
    }
    FileState& file = store.file;
    // Starts from the present header so that a checkpoint carries the saved root over untouched.
    HeaderInfo header = file.header;
    // Alternates between the slots: with the current header in slot 0 and sequence 7, the new one
    // goes to slot 1 with sequence 8, and slot 0 stays readable if the write is cut short. A store
    // not yet on disk starts with slot 0 and sequence 1.
    header.slot = file.onDisk ? 1 - file.header.slot : 0;
    header.sequence = file.onDisk ? file.header.sequence + 1 : 1;
    header.formatWord = store.formatWord;
    std::memcpy(header.fileType, store.spec.fileType, 4);

    SpaceAllocator space(UsedExtents(file));
    RootPlan plan;
    const bool writeRoot = kind != SaveKind::DropCheckpoint;
    if (writeRoot) {
        if (ErrCode err = PlanRoot(store, space, false, &plan); err != kNoErr)
            return err;
        const RootInfo root = RootOf(store, plan);
        // A real save also drops the checkpoint, which it replaces. A first write is stored as the
        // saved root whatever kind was asked for, because ReadHeaderSlot refuses a header without
        // one.
        if (kind == SaveKind::Saved || !file.onDisk) {
            header.roots[0] = root;
            header.roots[1] = RootInfo{};
        } else {
            header.roots[1] = root;
        }
    } else {
        // Dropping a checkpoint writes a header and nothing else. The blocks' disk entries are not
        // reset here; CopyStoreToFile, which uses this, replaces them afterwards through
        // ApplyPlan.
        header.roots[1] = RootInfo{};
    }

    std::uint32_t streamLength = file.streamLength;
    if (writeRoot) {
        if (ErrCode err = GrowStream(*cb, store.spec, plan.end, &streamLength); err != kNoErr)
            return err;
    }
    StreamWriter writer(*cb, store.spec);
    if (writeRoot) {
        if (ErrCode err = WritePlan(writer, plan, [](std::uint32_t) { return kNoErr; });
            err != kNoErr)
            return err;
    }
    std::uint8_t slot[kHeaderSlotSize];
    EncodeHeader(slot, header, ByteOrder{});
    // The slot's offset lies before the data just written, so the writer hands over all staged
    // data before it stages the header.
    if (ErrCode err = writer.Write(static_cast<std::uint32_t>(header.slot) * kHeaderSlotSize, slot,
                                   sizeof slot);
        err != kNoErr)
        return err;
    if (ErrCode err = writer.Finish(); err != kNoErr)
        return err;
    if (ErrCode err = cb->flush(&store.spec); err != kNoErr)
        return err;

    // The header is on disk: what it names is what the file holds now.
    if (writeRoot)
        ApplyPlan(plan);
    // Reads file.onDisk with its old value, as the choice of root above did; setting it to true
    // before this would file a first checkpoint's extents under the wrong root.
    if (kind == SaveKind::Saved || !file.onDisk) {
        file.live[0] = plan.extents;
        file.live[1].clear();
    } else if (kind == SaveKind::Checkpoint) {
        file.live[1] = plan.extents;
    } else {
        file.live[1].clear();
    }
    file.header = header;
    file.onDisk = true;
    // The header and the new root were written in native order, whatever order the file was opened
    // in.
    file.order = ByteOrder{};
    file.streamLength = streamLength;
    return kNoErr;
}

// Writes the whole store into another file and then makes that file the store's own. Until the
// flush has succeeded the store keeps its old file and block places, so any earlier error closes
// the new file and leaves the store where it was. The callback may be null; otherwise an error it
// returns before the commit cancels the copy.
ErrCode CopyStoreToFile(Store& store, STORECOPYPROC callback, const _FILESPEC& target,
                        const char* text)
{
    const StorageCallbacks* cb = Callbacks();
    if (!cb)
        return Fail(kErrStoreNoCallbacks);
    if (store.failure != kNoErr)
        return store.failure;
    if (ErrCode err = CatchPointerWrites(store); err != kNoErr)
        return err;
    if (!CheckStoreIntegrity(store)) {
        store.failure = kErrStoreFailed;
        return Fail(kErrStoreFailed);
    }
    std::size_t blockCount = 0;
    for (const auto& [id, list] : store.lists)
        blockCount += list->blocks.size();
    std::int32_t reported = 0;
    // Sends a progress message with a null source, which is how the callback tells it from the
    // request to copy the program's own data. Without a callback it counts as accepted.
    auto message = [&](std::int16_t kind, std::int32_t value) -> ErrCode {
        if (!callback)
            return kNoErr;
        StoreCopyMessage m{kind, text ? text : "", value};
        return callback(nullptr, &m);
    };
    auto progress = [&](std::uint32_t n) -> ErrCode {
        reported += static_cast<std::int32_t>(n);
        return message(1, static_cast<std::int32_t>(n));
    };

    // Save as over the store's own file: a real save in place.
    if (store.hasFile && cb->sameFile(&store.spec, &target)) {
        if (store.readOnly)
            return Fail(kErrStoreReadOnly);
        if (ErrCode err = message(0, static_cast<std::int32_t>(blockCount)); err != kNoErr)
            return err;
        if (ErrCode err = SaveStoreFile(store, SaveKind::Saved); err != kNoErr)
            return err;
        store.changed = false;
        store.unwritten = false;
        store.checkpoint = false;
        // From here on the save is committed, so a callback that now asks to stop can no longer
        // change the outcome and its code is dropped.
        IgnoreCode(progress(static_cast<std::uint32_t>(blockCount)), "the save is done");
        IgnoreCode(message(2, reported), "the save is done");
        return kNoErr;
    }

    _FILESPEC spec = target;
    // The target may come with handles of an earlier use; they are cleared in the local copy so
    // that openCreate starts fresh and the caller's spec stays as it is.
    spec.storage = 0;
    spec.stream = 0;
    if (ErrCode err = cb->openCreate(&spec); err != kNoErr)
        return err;
    auto fail = [&](ErrCode err) {
        IgnoreCode(cb->close(&spec), "the copy failed; its uncommitted writes are dropped");
        return err;
    };
    if (ErrCode err = message(0, static_cast<std::int32_t>(blockCount)); err != kNoErr)
        return fail(err);

    // No extents are in use, so pieces are placed one after another from the data start, and with
    // rewriteAll set every block is written. The copy therefore has none of the gaps that repeated
    // saves leave in the old file.
    SpaceAllocator space({});
    RootPlan plan;
    if (ErrCode err = PlanRoot(store, space, true, &plan); err != kNoErr)
        return fail(err);
    HeaderInfo header;
    header.slot = 0;
    header.sequence = 1;
    header.formatWord = store.formatWord;
    std::memcpy(header.fileType, target.fileType, 4);
    header.roots[0] = RootOf(store, plan);

    std::uint32_t streamLength = 0;
    if (ErrCode err = cb->getEOF(&spec, &streamLength); err != kNoErr)
        return fail(err);
    if (ErrCode err = GrowStream(*cb, spec, plan.end, &streamLength); err != kNoErr)
        return fail(err);
    StreamWriter writer(*cb, spec);
    // Both slots are written, the second all zero. ReadHeaderSlot finds no signature there and
    // treats it as absent, so slot 0 is the only header the new file can offer.
    std::uint8_t slots[2 * kHeaderSlotSize] = {};
    EncodeHeader(slots, header, ByteOrder{});
    if (ErrCode err = WritePlan(writer, plan, progress); err != kNoErr)
        return fail(err);
    if (ErrCode err = writer.Write(0, slots, sizeof slots); err != kNoErr)
        return fail(err);
    if (ErrCode err = writer.Finish(); err != kNoErr)
        return fail(err);

    // What the program keeps beside the store travels while the new file is open, so the
    // flush below commits both. A spec whose file is open, or that names none, must not be
    // opened again by the callback.
    if (callback) {
        _FILESPEC source = store.spec;
        if (source.storage != 0 || source.path[0] == '\0')
            source.flags |= kSpecAlreadyOpen;
        else
            source.flags &= static_cast<std::uint8_t>(~kSpecAlreadyOpen);
        if (ErrCode err = callback(&source, &spec); err != kNoErr)
            return fail(err);
    }
    if (ErrCode err = cb->flush(&spec); err != kNoErr)
        return fail(err);
    IgnoreCode(message(2, reported), "the copy is done");

    // The new file is the store's own from now on; the old one returns to its last save.
    if (store.hasFile) {
        // The header is always written in native order, and a reader applies the header's order to
        // the directory it names. In a file of the other order the old saved directory would
        // become unreadable, so such a file is left alone, as is a read-only one.
        if (store.checkpoint && !store.readOnly && !store.file.order.swap)
            IgnoreCode(SaveStoreFile(store, SaveKind::DropCheckpoint),
                       "the old file keeps its intermediate commit; a mode-0 open asks");
        CloseStoreFile(store);
    }
    // Must come after the old file is closed: from here on the blocks' disk entries refer to
    // places in the new file.
    ApplyPlan(plan);
    // Takes over the open stream that openCreate returned. CloseStoreFile works on store.spec, so
    // replacing it before that call would close the new file and leave the old one open.
    store.spec = spec;
    store.hasFile = true;
    store.readOnly = false;
    store.checkpoint = false;
    store.changed = false;
    store.unwritten = false;
    store.file = FileState{};
    store.file.onDisk = true;
    store.file.header = header;
    store.file.live[0] = plan.extents;
    store.file.streamLength = streamLength;
    return kNoErr;
}

// ---- The state check ---------------------------------------------------------------------

bool CheckStoreIntegrity(const Store& store)
{
    if (store.rootListId != -1 && !store.FindList(store.rootListId))
        return false;
    for (const auto& [id, list] : store.lists) {
        if (list->id != id || !store.Type(list->type))
            return false;
        if (list->firsts.size() != list->blocks.size())
            return false;
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < list->blocks.size(); ++i) {
            const Block& b = *list->blocks[i];
            if (b.list != list.get() || b.position != i || b.count == 0 ||
                b.count > list->info.perBlock || b.count > b.capacity || !b.data ||
                list->firsts[i] != sum)
                return false;
            sum += b.count;
        }
        if (sum != list->count)
            return false;
    }
    return true;
}

}  // namespace lc::store

// Meaningful during a translate callback, where record i of the array passed in has list index
// start + i; outside of one it returns 0. This lets the callback treat a record by its place in
// the list although it sees one block at a time.
std::uint32_t FSTranslateRunStart()
{
    return lc::store::g_translateRunStart;
}

// Learns the file type from the two header slots without reading the rest. Directories and blocks
// are not checked, so a type may be returned for a file that OpenStoreFile would refuse. *fileType
// is 0 after every failure that gets past the null test.
lc::ErrCode FSReadFileType(const _FILESPEC* spec, std::uint32_t* fileType)
{
    using namespace lc;
    using namespace lc::store;
    if (!fileType)
        return Fail(lc::kErrRefused);
    *fileType = 0;
    if (!spec)
        return Fail(lc::kErrRefused);
    const StorageCallbacks* cb = Callbacks();
    if (!cb)
        return Fail(kErrStoreNoCallbacks);
    // A copy of its own, so that the caller's spec keeps its fields whatever the open does.
    _FILESPEC probe = *spec;
    probe.storage = 0;
    probe.stream = 0;
    if (ErrCode err = cb->open(&probe, 0); err != kNoErr)
        return err;
    std::uint8_t bytes[2 * kHeaderSlotSize] = {};
    std::uint32_t length = 0;
    ErrCode err = cb->getEOF(&probe, &length);
    // A file shorter than two slots is read as far as it goes, and passing `n` on makes
    // ReadHeaderSlot ignore whatever was not read. An empty file skips the read and ends as "not a
    // store".
    const std::uint32_t n = std::min<std::uint32_t>(length, sizeof bytes);
    if (err == kNoErr && n > 0)
        err = cb->read(&probe, 0, n, bytes);
    // Closed before the error is looked at, so a failed length query or read does not leave the
    // probe open.
    IgnoreCode(cb->close(&probe), "read-only: nothing was written");
    if (err != kNoErr)
        return err;
    bool sawSignature = false;
    bool sawNewer = false;
    bool found = false;
    HeaderInfo newest;
    for (int slot = 0; slot < 2; ++slot) {
        HeaderInfo header;
        ByteOrder order;
        const SlotResult r = ReadHeaderSlot(bytes, n, slot, &header, &order, &sawSignature);
        sawNewer |= r == SlotResult::Newer;
        if (r != SlotResult::Valid)
            continue;
        // The same wrapping comparison as in ParseStoreImage, so both prefer the same slot when
        // two headers are valid.
        if (!found || static_cast<std::int32_t>(header.sequence - newest.sequence) > 0)
            newest = header;
        found = true;
    }
    if (!found) {
        if (!sawSignature)
            return Fail(kErrStoreNotStore);
        return Fail(sawNewer ? kErrStoreNewerLayout : kErrStoreDamaged);
    }
    *fileType = LoadLE32(newest.fileType);
    return kNoErr;
}
