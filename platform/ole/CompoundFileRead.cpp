// Reads a compound file from outside into the in-memory tree.
//
// Nothing in the file is trusted: every sector number is checked against the sectors that
// start inside the file before it is used, every sector may belong to one chain only (so a
// chain that loops, or two chains that share sectors, is damage and ends the walk), sizes are
// checked against the chains that hold them before anything is allocated for them, and the
// directory trees are walked with explicit stacks, each entry at most once. The work and the
// memory of a parse are therefore bounded by the size of the file.
#include "platform/ole/CompoundFormatInternal.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace lc::ole {
namespace {

// A count no chain can reach. WalkChain compares its length with the count, so with this value the
// walk stops at the end-of-chain mark or at damage.
constexpr std::uint64_t kUnbounded = ~std::uint64_t(0);

// One bit per sector, mini sector or directory entry, used to claim each of them once. Nothing
// here checks the index, so callers compare it with the count given to Reset first.
class Bitmap {
public:
    // Rounds up to whole 64-bit words and clears them: 65 bits take (65 + 63) / 64 = 2 words.
    void Reset(std::uint64_t count) { m_bits.assign(static_cast<std::size_t>((count + 63) / 64), 0); }
    bool Test(std::uint64_t i) const { return (m_bits[i / 64] >> (i % 64)) & 1; }
    // False when the bit was already set.
    bool TestAndSet(std::uint64_t i)
    {
        std::uint64_t& word = m_bits[i / 64];
        const std::uint64_t mask = std::uint64_t(1) << (i % 64);
        if (word & mask)
            return false;
        word |= mask;
        return true;
    }

private:
    std::vector<std::uint64_t> m_bits;
};

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b)
{
    return a / b + (a % b != 0);   // no overflow for sizes near 2^64
}

// The low half comes first: parts {2, 1} give 0x100000002.
std::uint64_t JoinTime(const std::uint32_t parts[2])
{
    return (std::uint64_t(parts[1]) << 32) | parts[0];
}

// The little-endian sector numbers of a FAT or mini FAT read whole.
void LoadSectorNumbers(const std::vector<std::uint8_t>& bytes, std::vector<std::uint32_t>* numbers)
{
    numbers->resize(bytes.size() / 4);
    for (std::size_t i = 0; i < numbers->size(); ++i)
        (*numbers)[i] = lc::LoadLE32(bytes.data() + 4 * i);
}

// Extends the last extent only when the new piece follows it both in the stream and in the file;
// otherwise it starts a new one. Pieces must arrive in stream order. For example, 512 bytes at
// file offset 2560 and then 488 at 3072 become one extent of 1000 bytes.
void AppendExtent(std::vector<Extent>& extents, std::uint64_t streamOffset, std::uint64_t fileOffset,
                  std::uint64_t length)
{
    if (!extents.empty()) {
        Extent& last = extents.back();
        if (last.fileOffset + last.length == fileOffset && last.streamOffset + last.length == streamOffset) {
            last.length += length;
            return;
        }
    }
    extents.push_back(Extent{streamOffset, fileOffset, length});
}

// Holds the tables of one parse. Only the header, the FAT, DIFAT and mini FAT sectors and the
// directory are read from the file; for stream contents it works out extents, which say where in
// the file the bytes lie. An instance serves a single Run, since the claim bitmaps and sector
// lists fill up as it goes.
class Reader {
public:
    Reader(OleFile& file, ParseMode mode) : m_file(file), m_strict(mode == ParseMode::Strict) {}

    // The order matters. The header gives the sector size, the FAT is needed to follow any chain,
    // the directory's first entry locates the mini stream, and BuildTree needs the mini stream and
    // mini FAT to place small streams. CheckAccounting comes last because it relies on every claim
    // having been made.
    HRESULT Run(std::vector<Node>* nodes)
    {
        if (HRESULT hr = ReadHeader(); FAILED(hr))
            return hr;
        if (HRESULT hr = ReadFat(); FAILED(hr))
            return hr;
        if (HRESULT hr = ReadDirectory(); FAILED(hr))
            return hr;
        if (HRESULT hr = ReadMiniStream(); FAILED(hr))
            return hr;
        if (HRESULT hr = BuildTree(nodes); FAILED(hr))
            return hr;
        if (m_strict)
            return CheckAccounting();
        return S_OK;
    }

private:
    HRESULT Corrupt(lc::SourcePlace where = lc::SourcePlace::Here())
    {
        return StgFail(STG_E_DOCFILECORRUPT, where);
    }

    // The header takes up the first sector's worth of the file, hence the + 1. With a shift of 9,
    // sector 0 starts at 512 and sector 4 at 2560. The widening comes before the addition, so a
    // large sector number cannot wrap.
    std::uint64_t SectorOffset(std::uint32_t sector) const
    {
        return (std::uint64_t(sector) + 1) << m_shift;
    }

    // The first test keeps out the special marks such as kEndOfChain and kFreeSect, whatever the
    // file's size; the second keeps the sector's start inside the file.
    bool ValidSector(std::uint32_t sector) const
    {
        return sector <= kMaxRegSect && sector < m_sectorCount;
    }

    HRESULT ReadHeader()
    {
        if (HRESULT hr = m_file.GetSize(&m_fileSize); FAILED(hr))
            return hr;
        std::uint8_t bytes[kHeaderSize] = {};
        std::size_t done = 0;
        if (HRESULT hr = m_file.ReadAt(0, bytes, sizeof bytes, &done); FAILED(hr))
            return hr;
        // The signature is tested before the length, so a short file without it is reported as not
        // being a compound file, while one that has it but ends inside the header is reported as
        // damaged.
        if (done < sizeof kSignature || std::memcmp(bytes, kSignature, sizeof kSignature) != 0)
            return StgFail(STG_E_INVALIDHEADER);
        if (done < sizeof bytes)
            return Corrupt();
        std::memcpy(&m_header, bytes, sizeof m_header);
        const FileHeader& h = m_header;
        // The rest of the reader uses the constants kMiniSectorSize and kMiniStreamCutoff and not
        // the header's fields, so a header that says otherwise has to be refused here.
        if (h.byteOrder != kByteOrderMark || h.miniSectorShift != kMiniSectorShift ||
            h.miniStreamCutoff != kMiniStreamCutoff)
            return StgFail(STG_E_INVALIDHEADER);
        // Version and sector shift must match as a pair. Strict mode takes version 3 only.
        if (h.majorVersion == 3 && h.sectorShift == kSectorShiftV3)
            m_shift = kSectorShiftV3;
        else if (h.majorVersion == 4 && h.sectorShift == kSectorShiftV4 && !m_strict)
            m_shift = kSectorShiftV4;
        else
            return StgFail(STG_E_INVALIDHEADER);
        m_sectorSize = 1u << m_shift;
        // Rounds up, so a last sector that is cut short still counts. A file of 1600 bytes with
        // 512-byte sectors gives CeilDiv(1088, 512) = 3, and sector 2 starts at 1536 with only 64
        // bytes present. The comparison before it keeps the subtraction from wrapping for a file
        // no longer than the header's sector.
        m_sectorCount = m_fileSize > m_sectorSize ? CeilDiv(m_fileSize - m_sectorSize, m_sectorSize) : 0;
        if (m_strict) {
            static constexpr std::uint8_t kZero[16] = {};
            if (h.minorVersion != kMinorVersion || std::memcmp(h.clsid, kZero, 16) != 0 ||
                std::memcmp(h.reserved34, kZero, 6) != 0 || h.dirSectorCount != 0 ||
                h.transactionSignature != 0 || m_fileSize != (m_sectorCount + 1) * m_sectorSize)
                return Corrupt();
        }
        return S_OK;
    }

    // Reads whole sectors, one read for each run of neighbours.
    HRESULT ReadSectors(const std::vector<std::uint32_t>& sectors, std::vector<std::uint8_t>* out)
    {
        out->resize(sectors.size() * std::size_t(m_sectorSize));
        std::size_t i = 0;
        while (i < sectors.size()) {
            // Sectors {5, 6, 7, 12} take two reads, one of three sectors and one of a single
            // sector. The numbers must have been claimed already, since their offsets are used
            // here unchecked.
            std::size_t run = 1;
            while (i + run < sectors.size() && sectors[i + run] == sectors[i] + run)
                ++run;
            const std::size_t bytes = run * m_sectorSize;
            std::size_t done = 0;
            if (HRESULT hr = m_file.ReadAt(SectorOffset(sectors[i]), out->data() + i * m_sectorSize,
                                           bytes, &done);
                FAILED(hr))
                return hr;
            // Tables must be present in full. A sector cut short by the end of the file is refused
            // here, though RegularExtents accepts one whose missing bytes lie past the stream's
            // end.
            if (done != bytes)
                return Corrupt();
            i += run;
        }
        return S_OK;
    }

    // Claims a sector for one structure; a sector claimed twice is damage.
    HRESULT Claim(std::uint32_t sector)
    {
        // The range test must come first, because TestAndSet indexes the bitmap without a check.
        if (!ValidSector(sector) || !m_owned.TestAndSet(sector))
            return Corrupt();
        return S_OK;
    }

    HRESULT ReadFat()
    {
        const FileHeader& h = m_header;
        // Bounds the count by the sectors of the file before memory is reserved for it. Zero is
        // refused because without a FAT not even the directory can be followed.
        if (h.fatSectorCount == 0 || h.fatSectorCount > m_sectorCount)
            return Corrupt();
        m_owned.Reset(m_sectorCount);
        // The last number in a DIFAT sector links to the next one, so a 512-byte sector holds 128
        // - 1 = 127 FAT sector numbers.
        const std::uint32_t perDifat = m_sectorSize / 4 - 1;
        m_fatSectors.reserve(h.fatSectorCount);
        for (std::uint32_t i = 0; i < kHeaderDifatCount; ++i) {
            if (i < h.fatSectorCount)
                m_fatSectors.push_back(h.difat[i]);
            else if (m_strict && h.difat[i] != kFreeSect)
                return Corrupt();
        }
        std::uint32_t difatSector = h.firstDifatSector;
        std::vector<std::uint8_t> block(m_sectorSize);
        std::vector<std::uint32_t> one(1);
        // Entered only when the header's own list is too short. Each DIFAT sector is claimed
        // before it is read, so a chain that loops back fails on the second claim and cannot keep
        // the loop going. The loop ends by the FAT sector count and not by an end mark; what is
        // left over matters in strict mode only.
        while (m_fatSectors.size() < h.fatSectorCount) {
            if (HRESULT hr = Claim(difatSector); FAILED(hr))
                return hr;
            m_difatSectors.push_back(difatSector);
            one[0] = difatSector;
            if (HRESULT hr = ReadSectors(one, &block); FAILED(hr))
                return hr;
            for (std::uint32_t j = 0; j < perDifat; ++j) {
                const std::uint32_t entry = lc::LoadLE32(block.data() + 4 * std::size_t(j));
                if (m_fatSectors.size() < h.fatSectorCount)
                    m_fatSectors.push_back(entry);
                else if (m_strict && entry != kFreeSect)
                    return Corrupt();
            }
            difatSector = lc::LoadLE32(block.data() + 4 * std::size_t(perDifat));
        }
        // With no DIFAT sector, the header's link must already be the end mark; otherwise the link
        // in the last one read must be. The header's count has to match the sectors visited.
        if (m_strict && ((m_difatSectors.empty() ? h.firstDifatSector != kEndOfChain
                                                 : difatSector != kEndOfChain) ||
                         m_difatSectors.size() != h.difatSectorCount))
            return Corrupt();
        // The numbers collected so far are raw values from the file. Claiming them checks their
        // range before ReadSectors turns them into offsets.
        for (std::uint32_t sector : m_fatSectors) {
            if (HRESULT hr = Claim(sector); FAILED(hr))
                return hr;
        }
        std::vector<std::uint8_t> bytes;
        if (HRESULT hr = ReadSectors(m_fatSectors, &bytes); FAILED(hr))
            return hr;
        LoadSectorNumbers(bytes, &m_fat);
        // The FAT describes its own sectors too, which can be checked only now that it is loaded:
        // FAT and DIFAT sectors must carry their own marks.
        if (m_strict) {
            for (std::uint32_t sector : m_fatSectors)
                if (sector >= m_fat.size() || m_fat[sector] != kFatSect)
                    return Corrupt();
            for (std::uint32_t sector : m_difatSectors)
                if (sector >= m_fat.size() || m_fat[sector] != kDifSect)
                    return Corrupt();
        }
        return S_OK;
    }

    // Follows a chain of the FAT for `count` sectors (or to its end), claiming each one.
    HRESULT WalkChain(std::uint32_t start, std::uint64_t count, std::vector<std::uint32_t>* out)
    {
        out->clear();
        // An empty stream owns no sectors. Its start sector is ignored, except in strict mode,
        // where it must be the end mark.
        if (count == 0)
            return m_strict && start != kEndOfChain ? Corrupt() : S_OK;
        if (count != kUnbounded) {
            // No chain can have more sectors than the file, so a huge size in a directory entry is
            // refused before the reserve.
            if (count > m_sectorCount)
                return Corrupt();
            out->reserve(static_cast<std::size_t>(count));
        }
        std::uint32_t sector = start;
        for (;;) {
            // This also catches a chain that ends too early: the end mark is not a valid sector,
            // so claiming it fails. For the same reason an unbounded chain must have at least one
            // sector.
            if (HRESULT hr = Claim(sector); FAILED(hr))
                return hr;
            // The FAT may hold fewer entries than the file has sectors, so a valid sector can
            // still lie beyond it.
            if (sector >= m_fat.size())
                return Corrupt();
            out->push_back(sector);
            const std::uint32_t next = m_fat[sector];
            // A counted walk stops as soon as it has enough sectors. Whatever follows in the chain
            // is neither claimed nor looked at, except that strict mode wants the end mark there.
            if (out->size() == count)
                return m_strict && next != kEndOfChain ? Corrupt() : S_OK;
            if (next == kEndOfChain && count == kUnbounded)
                return S_OK;
            sector = next;
        }
    }

    HRESULT ReadDirectory()
    {
        if (HRESULT hr = WalkChain(m_header.firstDirSector, kUnbounded, &m_dirSectors); FAILED(hr))
            return hr;
        std::vector<std::uint8_t> bytes;
        if (HRESULT hr = ReadSectors(m_dirSectors, &bytes); FAILED(hr))
            return hr;
        // Every directory sector is taken whole, unused entries included, so an index in m_entries
        // is the entry number that the left, right and child links use.
        m_entries.resize(bytes.size() / kDirEntrySize);
        std::memcpy(m_entries.data(), bytes.data(), m_entries.size() * kDirEntrySize);
        if (m_entries.empty() || m_entries[0].type != kTypeRoot)
            return Corrupt();
        return S_OK;
    }

    std::uint64_t EntrySize(const DirectoryEntry& entry) const
    {
        // Version 3 writers may leave garbage in the high half.
        return m_shift == kSectorShiftV3 ? (entry.size & 0xFFFFFFFFu) : entry.size;
    }

    // For a stream of 1000 bytes with 512-byte sectors, two sectors are walked, giving pieces of
    // 512 and 488 bytes. If they are sectors 4 and 5, the pieces merge into one extent at file
    // offset 2560.
    HRESULT RegularExtents(std::uint32_t start, std::uint64_t size, std::vector<Extent>* extents)
    {
        std::vector<std::uint32_t> sectors;
        if (HRESULT hr = WalkChain(start, CeilDiv(size, m_sectorSize), &sectors); FAILED(hr))
            return hr;
        extents->clear();
        for (std::size_t i = 0; i < sectors.size(); ++i) {
            const std::uint64_t at = std::uint64_t(i) * m_sectorSize;
            AppendExtent(*extents, at, SectorOffset(sectors[i]), std::min<std::uint64_t>(m_sectorSize, size - at));
        }
        // The last sector may end early in the file, but not before the bytes we need.
        if (!extents->empty() && extents->back().fileOffset + extents->back().length > m_fileSize)
            return Corrupt();
        return S_OK;
    }

    // The root entry's start and size describe the mini stream, an ordinary chain whose contents
    // are cut into mini sectors. Its extents, the mini FAT and the bitmap for mini sectors must be
    // ready before MiniExtents runs.
    HRESULT ReadMiniStream()
    {
        const DirectoryEntry& root = m_entries[0];
        m_miniStreamSize = EntrySize(root);
        if (m_strict && m_miniStreamSize % kMiniSectorSize != 0)
            return Corrupt();
        if (m_miniStreamSize > 0) {
            if (HRESULT hr = RegularExtents(root.startSector, m_miniStreamSize, &m_miniStream); FAILED(hr))
                return hr;
        } else if (m_strict && root.startSector != kEndOfChain) {
            return Corrupt();
        }
        const FileHeader& h = m_header;
        // Either field is enough to say that there is a mini FAT. A count with no first sector
        // then fails in WalkChain, while having neither leaves the mini FAT empty.
        if (h.firstMiniFatSector != kEndOfChain || h.miniFatSectorCount != 0) {
            if (HRESULT hr = WalkChain(h.firstMiniFatSector, kUnbounded, &m_miniFatSectors); FAILED(hr))
                return hr;
        }
        if (m_strict && m_miniFatSectors.size() != h.miniFatSectorCount)
            return Corrupt();
        std::vector<std::uint8_t> bytes;
        if (HRESULT hr = ReadSectors(m_miniFatSectors, &bytes); FAILED(hr))
            return hr;
        LoadSectorNumbers(bytes, &m_miniFat);
        m_miniSectorCount = CeilDiv(m_miniStreamSize, kMiniSectorSize);
        m_miniOwned.Reset(m_miniSectorCount);
        return S_OK;
    }

    // Maps a small stream in two steps: the mini FAT gives its mini sectors, and m_miniStream says
    // where those lie in the file. With 64-byte mini sectors, a stream of 100 bytes takes two
    // pieces, of 64 and 36 bytes.
    HRESULT MiniExtents(std::uint32_t start, std::uint64_t size, std::vector<Extent>* extents)
    {
        extents->clear();
        const std::uint64_t count = CeilDiv(size, kMiniSectorSize);
        if (count > m_miniSectorCount)
            return Corrupt();
        std::uint32_t sector = start;
        for (std::uint64_t i = 0; i < count; ++i) {
            // Claims the mini sector as Claim does for ordinary ones. The range tests also turn
            // away an end mark met too early, and they protect the bitmap and the mini FAT from a
            // bad index.
            if (sector >= m_miniSectorCount || sector >= m_miniFat.size() || !m_miniOwned.TestAndSet(sector))
                return Corrupt();
            const std::uint64_t at = i * kMiniSectorSize;
            const std::uint64_t length = std::min<std::uint64_t>(kMiniSectorSize, size - at);
            const std::uint64_t inMini = std::uint64_t(sector) * kMiniSectorSize;
            // The mini stream's last mini sector may be partial: a mini stream of 100 bytes has
            // two, the second with 36 bytes. A stream may use such a sector only as far as it
            // goes.
            if (inMini + length > m_miniStreamSize)
                return Corrupt();
            // A mini sector never straddles two sectors of the mini stream, so one extent of the
            // mini stream holds it.
            auto it = std::upper_bound(m_miniStream.begin(), m_miniStream.end(), inMini,
                                       [](std::uint64_t v, const Extent& e) { return v < e.streamOffset; });
            if (it == m_miniStream.begin())
                return Corrupt();
            // upper_bound finds the first extent that starts after the position, so the one before
            // it is the candidate. With extents at stream offsets 0 and 512, position 576 steps
            // back to the second; if that one lies at file offset 4096, the bytes are at 4096 + 64
            // = 4160.
            --it;
            if (inMini + length > it->streamOffset + it->length)
                return Corrupt();
            AppendExtent(*extents, at, it->fileOffset + (inMini - it->streamOffset), length);
            const std::uint32_t next = m_miniFat[sector];
            if (i + 1 == count) {
                if (m_strict && next != kEndOfChain)
                    return Corrupt();
                break;
            }
            sector = next;
        }
        return S_OK;
    }

    HRESULT MakeNode(std::uint32_t entryId, Node* node)
    {
        const DirectoryEntry& e = m_entries[entryId];
        if (e.nameBytes % 2 != 0 || e.nameBytes > 64) {
            if (m_strict)
                return Corrupt();
        }
        // Both limits keep the scan inside the name array whatever length the entry claims.
        // Outside strict mode a bad length is cut down and the name ends at the first zero unit.
        const std::size_t units = std::min<std::size_t>(e.nameBytes / 2, 32);
        std::size_t length = 0;
        while (length < units && length < kMaxNameUnits && e.name[length] != 0)
            ++length;
        // The stored length counts the terminating zero: the name "ab" has nameBytes 6, so units
        // is 3 and length 2. The test for zero units rejects an entry with no name at all.
        if (m_strict && (units == 0 || length + 1 != units || e.name[length] != 0))
            return Corrupt();
        node->name.assign(reinterpret_cast<const char16_t*>(e.name), length);
        std::memcpy(node->clsid.data(), e.clsid, 16);
        node->stateBits = e.stateBits;
        node->created = JoinTime(e.created);
        node->modified = JoinTime(e.modified);
        if (e.type == kTypeStorage) {
            node->kind = NodeKind::Storage;
            if (m_strict && (e.startSector != 0 || e.size != 0))
                return Corrupt();
            return S_OK;
        }
        // Only storages and streams may appear inside a tree; an unused entry or a second root
        // that is linked there is damage.
        if (e.type != kTypeStream)
            return Corrupt();
        node->kind = NodeKind::Stream;
        const std::uint64_t size = EntrySize(e);
        if (m_strict && (size != e.size || size > kMaxStreamSize))
            return Corrupt();
        node->size = size;
        node->baseLimit = size;
        if (size == 0)
            return m_strict && e.startSector != kEndOfChain ? Corrupt() : S_OK;
        // The size alone decides where the bytes live: below the cutoff the start sector is a mini
        // sector number, from the cutoff on it is an ordinary one.
        return size < kMiniStreamCutoff ? MiniExtents(e.startSector, size, &node->base)
                                        : RegularExtents(e.startSector, size, &node->base);
    }

    // The entries of one storage's tree in order (left, entry, right), each entry claimed.
    HRESULT CollectTree(std::uint32_t top, std::vector<std::uint32_t>* ordered)
    {
        ordered->clear();
        std::vector<std::uint32_t> stack;
        std::uint32_t current = top;
        // Goes left as far as possible, then takes an entry and turns to its right subtree. For a
        // top 3 with left 1 and right 5, the order is 1, 3, 5. m_visited is shared by all the
        // trees of the file, so an entry reached twice is damage, even from another storage.
        while (current != kNoStream || !stack.empty()) {
            while (current != kNoStream) {
                if (current >= m_entries.size() || !m_visited.TestAndSet(current))
                    return Corrupt();
                stack.push_back(current);
                current = m_entries[current].left;
            }
            current = stack.back();
            stack.pop_back();
            ordered->push_back(current);
            current = m_entries[current].right;
        }
        return m_strict ? CheckTree(top, *ordered) : S_OK;
    }

    // Our writer's promises about one tree: directory order and red-black shape.
    HRESULT CheckTree(std::uint32_t top, const std::vector<std::uint32_t>& ordered)
    {
        auto nameOf = [&](std::uint32_t id) {
            const DirectoryEntry& e = m_entries[id];
            std::size_t n = 0;
            while (n < kMaxNameUnits && e.name[n] != 0)
                ++n;
            return std::u16string_view(reinterpret_cast<const char16_t*>(e.name), n);
        };
        // Equal names only come from a file that had them already; they are kept as they were.
        for (std::size_t i = 1; i < ordered.size(); ++i)
            if (CompareElementNames(nameOf(ordered[i - 1]), nameOf(ordered[i])) > 0)
                return Corrupt();
        if (top == kNoStream)
            return S_OK;
        // Links each child to its parent for the climb below. The indices need no check, since
        // CollectTree has already visited every one of these entries.
        for (std::uint32_t id : ordered) {
            for (std::uint32_t child : {m_entries[id].left, m_entries[id].right})
                if (child != kNoStream)
                    m_treeParent[child] = id;
        }
        m_treeParent[top] = kNoStream;
        if (m_entries[top].color != kColorBlack)
            return Corrupt();
        int blackHeight = -1;
        for (std::uint32_t id : ordered) {
            const DirectoryEntry& e = m_entries[id];
            if (e.color != kColorRed && e.color != kColorBlack)
                return Corrupt();
            const std::uint32_t parent = m_treeParent[id];
            if (e.color == kColorRed && parent != kNoStream && m_entries[parent].color == kColorRed)
                return Corrupt();
            // Only an entry that lacks a child ends a path, so only there are the black entries up
            // to the top counted, and all counts must agree. A black top with a single black child
            // is refused: the top counts 1 and the child counts 2.
            if (e.left != kNoStream && e.right != kNoStream)
                continue;
            int blacks = 0;
            for (std::uint32_t up = id; up != kNoStream; up = m_treeParent[up])
                blacks += m_entries[up].color == kColorBlack;
            if (blackHeight >= 0 && blacks != blackHeight)
                return Corrupt();
            blackHeight = blacks;
        }
        return S_OK;
    }

    HRESULT BuildTree(std::vector<Node>* nodes)
    {
        m_visited.Reset(m_entries.size());
        m_treeParent.assign(m_entries.size(), kNoStream);
        // Claims the root entry, so a link back to entry 0 from any tree is found to be damage.
        m_visited.TestAndSet(0);
        Node root;
        root.kind = NodeKind::Root;
        const DirectoryEntry& r = m_entries[0];
        std::memcpy(root.clsid.data(), r.clsid, 16);
        root.stateBits = r.stateBits;
        root.created = JoinTime(r.created);
        root.modified = JoinTime(r.modified);
        if (m_strict && (r.color != kColorBlack || r.left != kNoStream || r.right != kNoStream))
            return Corrupt();
        nodes->push_back(std::move(root));
        // Storages whose trees are still to read: (tree top entry, node of the storage).
        std::vector<std::pair<std::uint32_t, std::uint32_t>> pending{{r.child, kRootNode}};
        std::vector<std::uint32_t> ordered;
        while (!pending.empty()) {
            // A copy and not a reference, because pop_back destroys the element and later
            // additions may move the others.
            const auto [top, storageNode] = pending.back();
            pending.pop_back();
            if (HRESULT hr = CollectTree(top, &ordered); FAILED(hr))
                return hr;
            for (std::uint32_t entryId : ordered) {
                Node node;
                if (HRESULT hr = MakeNode(entryId, &node); FAILED(hr))
                    return hr;
                node.parent = storageNode;
                // The index is taken before the push, when it equals the new node's position. The
                // parent is reached by index and not through a kept reference, as push_back may
                // move the nodes. Children are listed in the order CollectTree gave, and a storage
                // always comes before what it holds.
                const auto index = static_cast<std::uint32_t>(nodes->size());
                (*nodes)[storageNode].children.push_back(index);
                const bool isStorage = node.kind == NodeKind::Storage;
                nodes->push_back(std::move(node));
                if (isStorage)
                    pending.emplace_back(m_entries[entryId].child, index);
                else if (m_strict && m_entries[entryId].child != kNoStream)
                    return Corrupt();
            }
        }
        if (m_strict) {
            // Entries that no tree reached must be blank in strict mode, so an element cut off
            // from the tree does not go unnoticed.
            for (std::uint32_t id = 0; id < m_entries.size(); ++id) {
                if (m_visited.Test(id))
                    continue;
                const DirectoryEntry& e = m_entries[id];
                if (e.type != kTypeUnused || e.nameBytes != 0 || e.left != kNoStream ||
                    e.right != kNoStream || e.child != kNoStream)
                    return Corrupt();
            }
        }
        return S_OK;
    }

    // Strict only: every sector and mini sector belongs to something or is marked free.
    HRESULT CheckAccounting()
    {
        // Entries past the end of the file are included: with 128 entries and 20 sectors, entries
        // 20 to 127 must be marked free. The range test comes before the bitmap lookup because the
        // FAT may be longer than the bitmap.
        for (std::uint64_t i = 0; i < m_fat.size(); ++i) {
            const bool owned = i < m_sectorCount && m_owned.Test(i);
            if (!owned && m_fat[i] != kFreeSect)
                return Corrupt();
        }
        if (m_fat.size() < m_sectorCount)
            return Corrupt();
        for (std::uint64_t i = 0; i < m_miniFat.size(); ++i) {
            const bool owned = i < m_miniSectorCount && m_miniOwned.Test(i);
            if (!owned && m_miniFat[i] != kFreeSect)
                return Corrupt();
        }
        if (m_miniFat.size() < m_miniSectorCount)
            return Corrupt();
        // The mini stream may have no gaps in strict mode: every mini sector in it must belong to
        // a stream, even if the mini FAT marks it free.
        for (std::uint64_t i = 0; i < m_miniSectorCount; ++i)
            if (!m_miniOwned.Test(i))
                return Corrupt();
        return S_OK;
    }

    OleFile& m_file;
    const bool m_strict;
    FileHeader m_header{};
    std::uint64_t m_fileSize = 0;
    std::uint32_t m_shift = kSectorShiftV3;
    std::uint32_t m_sectorSize = kSectorSize;
    std::uint64_t m_sectorCount = 0;   // sectors that start inside the file
    // Claims on ordinary sectors, shared by the DIFAT, the FAT, the directory, the mini FAT, the
    // mini stream and the large streams.
    Bitmap m_owned;
    std::vector<std::uint32_t> m_fat;
    std::vector<std::uint32_t> m_fatSectors;
    std::vector<std::uint32_t> m_difatSectors;
    std::vector<std::uint32_t> m_dirSectors;
    std::vector<std::uint32_t> m_miniFatSectors;
    std::vector<DirectoryEntry> m_entries;
    Bitmap m_visited;
    // Parent entry by entry number, filled by CheckTree and so used in strict mode only.
    std::vector<std::uint32_t> m_treeParent;
    std::uint64_t m_miniStreamSize = 0;
    std::uint64_t m_miniSectorCount = 0;
    // Where the mini stream lies in the file, in stream order, which the binary search in
    // MiniExtents depends on.
    std::vector<Extent> m_miniStream;
    std::vector<std::uint32_t> m_miniFat;
    Bitmap m_miniOwned;
};

}  // namespace

HRESULT ParseCompoundFile(OleFile& file, ParseMode mode, std::vector<Node>* nodes)
{
    nodes->clear();
    const HRESULT hr = RefuseOutOfMemory([&] {
        Reader reader(file, mode);
        return reader.Run(nodes);
    });
    // BuildTree adds nodes as it goes, so a failure halfway leaves part of a tree; clearing it
    // means the caller gets a complete tree or none.
    if (FAILED(hr))
        nodes->clear();
    return hr;
}

}  // namespace lc::ole
