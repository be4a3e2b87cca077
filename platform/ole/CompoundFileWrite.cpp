// Writes the in-memory tree as a whole new version-3 compound file.
//
// The file is laid out in one pass, front to back, every structure contiguous:
//
//   header | FAT | DIFAT | directory | mini FAT | mini stream | stream 1 | stream 2 | ...
//
// Streams smaller than the cutoff are packed into the mini stream in directory order; larger
// ones get whole sectors. Each storage's elements form a balanced red-black tree in directory
// order. Because every chain is contiguous, a stream's new place is one extent, which the
// caller takes as its committed bytes once the file is in place.
#include "platform/ole/CompoundFormatInternal.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

namespace lc::ole {
namespace {

// Turns a tree of nodes into a finished file by planning first and writing second. Layout numbers
// the directory entries, assigns sectors, fills the directory records, then streams everything
// through SequentialWriter, which never seeks back. The write pass must visit structures and
// streams in the order the planning pass numbered them, because the FAT, directory and header
// already name those places; asserts compare the two. WriteCompoundFile wraps the run, so that
// running out of memory becomes a result code and a failure leaves no extents behind.
// BuildBalancedTree stands apart and works on item positions alone.
constexpr std::uint32_t kFatPerSector = kSectorSize / 4;
constexpr std::uint32_t kDifatPerSector = kSectorSize / 4 - 1;
constexpr std::uint32_t kEntriesPerSector = kSectorSize / kDirEntrySize;
constexpr std::size_t kWriteBuffer = std::size_t(1) << 20;

// Rounds up through the remainder instead of adding b - 1 first, so a large a cannot wrap.
// CeilDiv(4097, 512) is 8 + 1 = 9, and CeilDiv(0, b) is 0; b must not be zero.
std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b)
{
    return a / b + (a % b != 0);
}

// Low half first, as the directory record stores it.
void SplitTime(std::uint64_t time, std::uint32_t parts[2])
{
    parts[0] = static_cast<std::uint32_t>(time);
    parts[1] = static_cast<std::uint32_t>(time >> 32);
}

// Builds the half-open range [lo, hi) and reports its middle item through top. The recursive calls
// write straight into the parent's link fields, so slots must already have its full size: a
// reallocation here would leave those pointers dangling.
void BuildRange(std::uint32_t lo, std::uint32_t hi, std::uint32_t depth, std::uint32_t redDepth,
                std::vector<TreeSlot>& slots, std::uint32_t* top)
{
    // An empty range is a missing child. This also gives an empty tree its kNoStream top.
    if (lo >= hi) {
        *top = kNoStream;
        return;
    }
    // Takes the upper middle when the count is even: for [0, 2) mid is 1, so item 0 becomes the
    // left child and there is no right one.
    const std::uint32_t mid = lo + (hi - lo) / 2;
    slots[mid].color = depth == redDepth ? kColorRed : kColorBlack;
    BuildRange(lo, mid, depth + 1, redDepth, slots, &slots[mid].left);
    BuildRange(mid + 1, hi, depth + 1, redDepth, slots, &slots[mid].right);
    *top = mid;
}

// Appends bytes to the new file front to back through one large buffer.
class SequentialWriter {
public:
    explicit SequentialWriter(OleFile& out) : m_out(out) {}

    // Must succeed before anything is appended, since the other methods write into m_buffer
    // unchecked. The nothrow form lets a failed allocation come back as a result code.
    HRESULT Init()
    {
        m_buffer.reset(new (std::nothrow) std::uint8_t[kWriteBuffer]);
        return m_buffer ? S_OK : StgFail(STG_E_INSUFFICIENTMEMORY);
    }

    HRESULT Append(const void* bytes, std::size_t count)
    {
        const auto* in = static_cast<const std::uint8_t*>(bytes);
        while (count > 0) {
            // Flushing a full buffer first leaves at least one free byte, so take is never zero
            // and the loop always advances.
            if (HRESULT hr = MakeRoom(); FAILED(hr))
                return hr;
            const std::size_t take = std::min(count, kWriteBuffer - m_used);
            std::memcpy(m_buffer.get() + m_used, in, take);
            m_used += take, in += take, count -= take;
        }
        return S_OK;
    }

    // Sector numbers (FAT, mini FAT, DIFAT), little-endian.
    HRESULT AppendSectorNumbers(const std::uint32_t* numbers, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            // Flushes early instead of splitting a number across two buffers. A partly filled
            // buffer is fine, because Flush advances by the bytes used and not by the buffer's
            // size.
            if (kWriteBuffer - m_used < 4) {
                if (HRESULT hr = Flush(); FAILED(hr))
                    return hr;
            }
            lc::StoreLE32(m_buffer.get() + m_used, numbers[i]);
            m_used += 4;
        }
        return S_OK;
    }

    HRESULT AppendZeros(std::size_t count)
    {
        while (count > 0) {
            if (HRESULT hr = MakeRoom(); FAILED(hr))
                return hr;
            const std::size_t take = std::min(count, kWriteBuffer - m_used);
            std::memset(m_buffer.get() + m_used, 0, take);
            m_used += take, count -= take;
        }
        return S_OK;
    }

    // The stream's bytes, read straight into the buffer.
    HRESULT AppendContent(OleFile* base, const Node& node)
    {
        std::uint64_t offset = 0;
        while (offset < node.size) {
            if (HRESULT hr = MakeRoom(); FAILED(hr))
                return hr;
            const std::size_t take = static_cast<std::size_t>(
                std::min<std::uint64_t>(node.size - offset, kWriteBuffer - m_used));
            if (HRESULT hr = ReadNodeContent(base, node, offset, m_buffer.get() + m_used, take); FAILED(hr))
                return hr;
            m_used += take, offset += take;
        }
        return S_OK;
    }

    // Pads by absolute file position, not by the length of the last item. At position 612 with a
    // unit of 64, the remainder is 36 and 28 zeros bring it to 640.
    HRESULT PadTo(std::uint64_t unit)
    {
        const std::uint64_t at = Position();
        return at % unit == 0 ? S_OK : AppendZeros(static_cast<std::size_t>(unit - at % unit));
    }

    // The file offset the next byte will get, counting bytes still in the buffer. It relies on
    // writing having started at offset 0.
    std::uint64_t Position() const { return m_flushed + m_used; }

    HRESULT Flush()
    {
        if (m_used == 0)
            return S_OK;
        // The counters move only after the write succeeds, so Position() stays the same if it
        // fails.
        if (HRESULT hr = m_out.WriteAt(m_flushed, m_buffer.get(), m_used); FAILED(hr))
            return hr;
        m_flushed += m_used;
        m_used = 0;
        return S_OK;
    }

private:
    HRESULT MakeRoom() { return m_used == kWriteBuffer ? Flush() : S_OK; }

    OleFile& m_out;
    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::size_t m_used = 0;
    std::uint64_t m_flushed = 0;
};

// The defaults stay in place for nodes not reached from the root and, apart from the entry id, for
// empty streams: no mini flag and an end-of-chain start.
struct Placement {
    std::uint32_t entry = kNoStream;   // directory entry id
    bool mini = false;
    std::uint32_t start = kEndOfChain;   // first sector or mini sector
};

class Layout {
public:
    Layout(const std::vector<Node>& nodes, OleFile* base, OleFile& out, std::vector<std::vector<Extent>>* newBase)
        : m_nodes(nodes), m_base(base), m_out(out), m_newBase(newBase)
    {
    }

    // The order is fixed: sector placement needs the entry count from OrderEntries, and the
    // directory needs the start sectors from PlaceSectors. Call it once per Layout, since m_order
    // is appended to and not cleared.
    HRESULT Run()
    {
        m_placement.assign(m_nodes.size(), Placement{});
        OrderEntries();
        if (HRESULT hr = PlaceSectors(); FAILED(hr))
            return hr;
        BuildDirectory();
        return WriteAll();
    }

private:
    // Gives every live element a directory entry: the root first, then each storage's
    // elements together, sorted, with their tree shape.
    void OrderEntries()
    {
        m_order.push_back(kRootNode);
        m_placement[kRootNode].entry = 0;
        m_left.assign(1, kNoStream);
        m_right.assign(1, kNoStream);
        m_color.assign(1, kColorBlack);
        m_childTop.assign(m_nodes.size(), kNoStream);
        std::vector<std::uint32_t> storages{kRootNode};
        std::vector<TreeSlot> slots;
        // Walks the tree breadth first while storages grows inside the loop. Indexing and copying
        // the id out keep this valid when push_back reallocates the vector.
        for (std::size_t s = 0; s < storages.size(); ++s) {
            const std::uint32_t storage = storages[s];
            // Sorted as a copy, because the nodes are not to be changed by a write.
            std::vector<std::uint32_t> children = m_nodes[storage].children;
            std::stable_sort(children.begin(), children.end(), [&](std::uint32_t a, std::uint32_t b) {
                return CompareElementNames(m_nodes[a].name, m_nodes[b].name) < 0;
            });
            // Tree item i of this storage is directory entry firstEntry + i. For the root's three
            // children firstEntry is 1, the top item 1 becomes entry 2, and its links become
            // entries 1 and 3.
            const auto firstEntry = static_cast<std::uint32_t>(m_order.size());
            for (std::uint32_t child : children) {
                assert(m_nodes[child].live && m_nodes[child].parent == storage && "the tree links agree");
                m_placement[child].entry = static_cast<std::uint32_t>(m_order.size());
                m_order.push_back(child);
                if (m_nodes[child].IsStorage())
                    storages.push_back(child);
            }
            std::uint32_t top = kNoStream;
            BuildBalancedTree(static_cast<std::uint32_t>(children.size()), &slots, &top);
            // Links and colours are pushed in the same order as the children went into m_order,
            // which keeps the four vectors aligned by entry id.
            for (std::size_t i = 0; i < children.size(); ++i) {
                m_left.push_back(slots[i].left == kNoStream ? kNoStream : firstEntry + slots[i].left);
                m_right.push_back(slots[i].right == kNoStream ? kNoStream : firstEntry + slots[i].right);
                m_color.push_back(slots[i].color);
            }
            m_childTop[storage] = top == kNoStream ? kNoStream : firstEntry + top;
        }
    }

    // Links count consecutive sectors from first: Chain(5, 3) sets 5 to 6, 6 to 7 and 7 to end of
    // chain. A count of zero writes nothing, so absent structures need no check by the caller.
    void Chain(std::uint32_t first, std::uint64_t count)
    {
        for (std::uint64_t i = 0; i < count; ++i)
            m_fat[first + i] = i + 1 == count ? kEndOfChain : static_cast<std::uint32_t>(first + i + 1);
    }

    HRESULT PlaceSectors()
    {
        // Counts space before numbering sectors, since regular streams come after structures whose
        // sizes depend on these totals. Mini starts can be given at once because they count from
        // the mini stream's own beginning: streams of 100 and 64 bytes take 2 and 1 units and
        // start at 0 and 2.
        std::uint64_t miniUnits = 0;
        std::uint64_t regularSectors = 0;
        for (std::uint32_t node : m_order) {
            const Node& n = m_nodes[node];
            if (n.kind != NodeKind::Stream || n.size == 0)
                continue;
            // A stream of exactly the cutoff size takes regular sectors.
            if (n.size < kMiniStreamCutoff) {
                m_placement[node].mini = true;
                m_placement[node].start = static_cast<std::uint32_t>(miniUnits);
                miniUnits += CeilDiv(n.size, kMiniSectorSize);
            } else {
                regularSectors += CeilDiv(n.size, kSectorSize);
            }
        }
        // Whole mini sectors, so padding after the last stream counts too. Three units give 192
        // bytes, which still occupy one full 512-byte sector.
        m_miniStreamBytes = miniUnits * kMiniSectorSize;
        m_dirSectors = CeilDiv(m_order.size(), kEntriesPerSector);
        m_miniFatSectors = CeilDiv(miniUnits, kFatPerSector);
        m_miniStreamSectors = CeilDiv(m_miniStreamBytes, kSectorSize);
        const std::uint64_t data = m_dirSectors + m_miniFatSectors + m_miniStreamSectors + regularSectors;
        // The FAT covers itself and the DIFAT that lists it.
        std::uint64_t fat = 0;
        std::uint64_t difat = 0;
        // The FAT needs entries for its own sectors, so its size is raised until it fits. With 128
        // data sectors and no DIFAT, need goes from 1 to 2 because 128 + 1 exceeds one FAT sector,
        // then stays at 2. Starting from zero and only growing finds the smallest fit, and difat
        // always matches the fat value the loop ends with.
        for (;;) {
            difat = fat > kHeaderDifatCount ? CeilDiv(fat - kHeaderDifatCount, kDifatPerSector) : 0;
            const std::uint64_t need = CeilDiv(data + fat + difat, kFatPerSector);
            if (need <= fat)
                break;
            fat = need;
        }
        m_fatSectors = fat;
        m_difatSectors = difat;
        m_totalSectors = data + fat + difat;
        // Checked before any sector number is narrowed to 32 bits, and it keeps real sector
        // numbers below the special markers.
        if (m_totalSectors > kMaxRegSect)
            return StgFail(STG_E_MEDIUMFULL);

        // Sized in whole FAT sectors. Entries beyond the last used sector stay free, which fills
        // out the final FAT sector on disk.
        m_fat.assign(static_cast<std::size_t>(fat * kFatPerSector), kFreeSect);
        std::uint32_t next = 0;
        // FAT and DIFAT sectors carry their own markers instead of chain links; they are found
        // through the header and the DIFAT.
        for (std::uint64_t i = 0; i < fat; ++i)
            m_fat[next++] = kFatSect;
        m_firstDifat = difat ? next : kEndOfChain;
        for (std::uint64_t i = 0; i < difat; ++i)
            m_fat[next++] = kDifSect;
        // Needs no end-of-chain case, unlike the neighbouring structures, because the root entry
        // gives the directory at least one sector.
        m_firstDir = next;
        Chain(next, m_dirSectors);
        next += static_cast<std::uint32_t>(m_dirSectors);
        m_firstMiniFat = m_miniFatSectors ? next : kEndOfChain;
        Chain(next, m_miniFatSectors);
        next += static_cast<std::uint32_t>(m_miniFatSectors);
        m_firstMiniStream = m_miniStreamSectors ? next : kEndOfChain;
        Chain(next, m_miniStreamSectors);
        next += static_cast<std::uint32_t>(m_miniStreamSectors);
        m_miniFat.assign(static_cast<std::size_t>(m_miniFatSectors * kFatPerSector), kFreeSect);
        // Visits m_order again so that regular streams get sector numbers in the order WriteAll
        // later emits them.
        for (std::uint32_t node : m_order) {
            const Node& n = m_nodes[node];
            Placement& p = m_placement[node];
            if (n.kind != NodeKind::Stream || n.size == 0)
                continue;
            if (p.mini) {
                const std::uint64_t units = CeilDiv(n.size, kMiniSectorSize);
                for (std::uint64_t i = 0; i < units; ++i)
                    m_miniFat[p.start + i] = i + 1 == units ? kEndOfChain : static_cast<std::uint32_t>(p.start + i + 1);
            } else {
                p.start = next;
                const std::uint64_t sectors = CeilDiv(n.size, kSectorSize);
                Chain(next, sectors);
                next += static_cast<std::uint32_t>(sectors);
            }
        }
        assert(next == m_totalSectors && "every sector placed once");
        return S_OK;
    }

    // Records are filled by entry id, so they land on disk where the sibling and child links
    // point. Five elements need two sectors of four entries, leaving three unused records at the
    // end.
    void BuildDirectory()
    {
        DirectoryEntry unused{};
        // Zero is a real entry id, the root's, so an unused record must say kNoStream explicitly.
        unused.left = unused.right = unused.child = kNoStream;
        m_entries.assign(static_cast<std::size_t>(m_dirSectors * kEntriesPerSector), unused);
        for (std::size_t id = 0; id < m_order.size(); ++id) {
            const std::uint32_t node = m_order[id];
            const Node& n = m_nodes[node];
            const Placement& p = m_placement[node];
            DirectoryEntry& e = m_entries[id];
            // The root is written under this fixed name, whatever its node holds.
            const std::u16string_view name = n.kind == NodeKind::Root ? std::u16string_view(u"Root Entry")
                                                                      : std::u16string_view(n.name);
            assert(name.size() <= kMaxNameUnits && "names are checked when elements are made");
            // The terminator is not copied: it comes from the zeroed record, and the limit of 31
            // units leaves room for it in the 32-unit field.
            std::memcpy(e.name, name.data(), name.size() * 2);
            // The length includes the terminator and is in bytes: the ten units of the root's name
            // give 22.
            e.nameBytes = static_cast<std::uint16_t>((name.size() + 1) * 2);
            e.type = static_cast<std::uint8_t>(n.kind);
            e.color = m_color[id];
            e.left = m_left[id];
            e.right = m_right[id];
            e.child = n.IsStorage() ? m_childTop[node] : kNoStream;
            std::memcpy(e.clsid, n.clsid.data(), 16);
            e.stateBits = n.stateBits;
            SplitTime(n.created, e.created);
            SplitTime(n.modified, e.modified);
            switch (n.kind) {
            case NodeKind::Root:
                // The root's record describes the mini stream, which is how a reader finds the
                // small streams' bytes.
                e.startSector = m_firstMiniStream;
                e.size = m_miniStreamBytes;
                break;
            case NodeKind::Storage:
                e.startSector = 0;
                e.size = 0;
                break;
            case NodeKind::Stream:
                e.startSector = n.size == 0 ? kEndOfChain : p.start;
                e.size = n.size;
                break;
            }
        }
    }

    // Needs the counts and first sectors from PlaceSectors. Fields not set here, such as the class
    // id and the reserved bytes, stay zero from the initialiser.
    FileHeader MakeHeader() const
    {
        FileHeader h{};
        std::memcpy(h.signature, kSignature, sizeof kSignature);
        h.minorVersion = kMinorVersion;
        h.majorVersion = 3;
        h.byteOrder = kByteOrderMark;
        h.sectorShift = kSectorShiftV3;
        h.miniSectorShift = kMiniSectorShift;
        h.dirSectorCount = 0;
        h.fatSectorCount = static_cast<std::uint32_t>(m_fatSectors);
        h.firstDirSector = m_firstDir;
        h.miniStreamCutoff = kMiniStreamCutoff;
        h.firstMiniFatSector = m_firstMiniFat;
        h.miniFatSectorCount = static_cast<std::uint32_t>(m_miniFatSectors);
        h.firstDifatSector = m_firstDifat;
        h.difatSectorCount = static_cast<std::uint32_t>(m_difatSectors);
        // The FAT occupies the first sectors, so FAT sector i is simply sector i. Two FAT sectors
        // give 0, 1 and then free entries.
        for (std::uint32_t i = 0; i < kHeaderDifatCount; ++i)
            h.difat[i] = i < m_fatSectors ? i : kFreeSect;
        return h;
    }

    // Emits bytes in exactly the order PlaceSectors numbered the sectors. The 512-byte header
    // comes first, so sector n lies at offset (n + 1) * 512.
    HRESULT WriteAll()
    {
        SequentialWriter w(m_out);
        if (HRESULT hr = w.Init(); FAILED(hr))
            return hr;
        const FileHeader header = MakeHeader();
        if (HRESULT hr = w.Append(&header, sizeof header); FAILED(hr))
            return hr;
        if (HRESULT hr = w.AppendSectorNumbers(m_fat.data(), m_fat.size()); FAILED(hr))
            return hr;
        // DIFAT sectors list the FAT sectors past the header's 109 (the FAT starts at sector 0).
        for (std::uint64_t d = 0; d < m_difatSectors; ++d) {
            std::uint32_t block[kFatPerSector];
            for (std::uint32_t j = 0; j < kDifatPerSector; ++j) {
                // Each block continues where the previous one stopped: block 0 starts at FAT
                // sector 109 and block 1 at 109 + 127 = 236.
                const std::uint64_t fatIndex = kHeaderDifatCount + d * kDifatPerSector + j;
                block[j] = fatIndex < m_fatSectors ? static_cast<std::uint32_t>(fatIndex) : kFreeSect;
            }
            // The last slot links to the next DIFAT sector, which directly follows this one, or
            // ends the chain.
            block[kDifatPerSector] = d + 1 < m_difatSectors ? static_cast<std::uint32_t>(m_firstDifat + d + 1) : kEndOfChain;
            if (HRESULT hr = w.AppendSectorNumbers(block, kFatPerSector); FAILED(hr))
                return hr;
        }
        if (HRESULT hr = w.Append(m_entries.data(), m_entries.size() * kDirEntrySize); FAILED(hr))
            return hr;
        if (HRESULT hr = w.AppendSectorNumbers(m_miniFat.data(), m_miniFat.size()); FAILED(hr))
            return hr;
        const std::uint64_t miniStreamAt = w.Position();
        // Indexed by node, not by entry id. Storages, empty streams and unreached nodes keep an
        // empty list.
        m_newBase->assign(m_nodes.size(), {});
        for (std::uint32_t node : m_order) {
            const Node& n = m_nodes[node];
            if (!m_placement[node].mini)
                continue;
            (*m_newBase)[node].push_back(Extent{0, w.Position(), n.size});
            if (HRESULT hr = w.AppendContent(m_base, n); FAILED(hr))
                return hr;
            // Aligning the file position also aligns the stream's place inside the mini stream,
            // because the mini stream itself begins on a sector boundary.
            if (HRESULT hr = w.PadTo(kMiniSectorSize); FAILED(hr))
                return hr;
        }
        assert(w.Position() == miniStreamAt + m_miniStreamBytes && "the mini stream is packed");
        (void)miniStreamAt;
        // Fills the mini stream's last sector so that the first regular stream starts on a sector
        // boundary. It adds nothing when there is no mini stream.
        if (HRESULT hr = w.PadTo(kSectorSize); FAILED(hr))
            return hr;
        for (std::uint32_t node : m_order) {
            const Node& n = m_nodes[node];
            if (n.kind != NodeKind::Stream || n.size == 0 || m_placement[node].mini)
                continue;
            assert(w.Position() == (std::uint64_t(m_placement[node].start) + 1) * kSectorSize && "in place");
            (*m_newBase)[node].push_back(Extent{0, w.Position(), n.size});
            if (HRESULT hr = w.AppendContent(m_base, n); FAILED(hr))
                return hr;
            if (HRESULT hr = w.PadTo(kSectorSize); FAILED(hr))
                return hr;
        }
        assert(w.Position() == (m_totalSectors + 1) * kSectorSize && "the file is as laid out");
        // The writer has no flushing destructor, so without this call the buffered tail would
        // never reach the file.
        return w.Flush();
    }

    // Nodes and output are held by reference, and the base and extent lists by plain pointer; the
    // caller keeps all of them alive for the whole run.
    const std::vector<Node>& m_nodes;
    OleFile* m_base;
    OleFile& m_out;
    std::vector<std::vector<Extent>>* m_newBase;

    std::vector<Placement> m_placement;     // by node
    std::vector<std::uint32_t> m_childTop;  // by node: entry id of its tree's top
    std::vector<std::uint32_t> m_order;     // entry id -> node
    // Links are directory entry ids, already shifted from the storage's own item numbers.
    std::vector<std::uint32_t> m_left;      // by entry id
    std::vector<std::uint32_t> m_right;
    std::vector<std::uint8_t> m_color;
    // Indexed by sector number; the value is the next sector of the chain or a special marker.
    // m_miniFat works the same way for mini sectors.
    std::vector<std::uint32_t> m_fat;
    std::vector<std::uint32_t> m_miniFat;
    std::vector<DirectoryEntry> m_entries;
    // Counts are kept in 64 bits so that their sum can be compared with the sector limit before it
    // is narrowed.
    std::uint64_t m_miniStreamBytes = 0;
    std::uint64_t m_dirSectors = 0;
    std::uint64_t m_miniFatSectors = 0;
    std::uint64_t m_miniStreamSectors = 0;
    std::uint64_t m_fatSectors = 0;
    std::uint64_t m_difatSectors = 0;
    // Leaves out the header, which has no sector number.
    std::uint64_t m_totalSectors = 0;
    std::uint32_t m_firstDifat = kEndOfChain;
    std::uint32_t m_firstDir = kEndOfChain;
    std::uint32_t m_firstMiniFat = kEndOfChain;
    std::uint32_t m_firstMiniStream = kEndOfChain;
};

}  // namespace

// Replaces whatever slots held, so one vector can serve storage after storage. Items are numbered
// by sorted position, and the caller maps them to its own ids.
void BuildBalancedTree(std::uint32_t count, std::vector<TreeSlot>* slots, std::uint32_t* rootItem)
{
    slots->assign(count, TreeSlot{kNoStream, kNoStream, kColorBlack});
    // Every empty link lies at depth h or h + 1 (h = floor(log2(count + 1))); colouring the
    // nodes at depth h red gives every path h black nodes and no red node a red child.
    std::uint32_t redDepth = 0;
    // Widened to 64 bits so that count + 1 cannot wrap. Two items give redDepth 1, and item 0
    // below the top is red; three items give redDepth 2, which no node reaches, so the full tree
    // is all black.
    while ((std::uint64_t(2) << redDepth) <= std::uint64_t(count) + 1)
        ++redDepth;
    BuildRange(0, count, 0, redDepth, *slots, rootItem);
}

HRESULT WriteCompoundFile(const std::vector<Node>& nodes, OleFile* base, OleFile& out,
                          std::vector<std::vector<Extent>>* newBase)
{
    // Layout's vectors may throw while planning; the wrapper turns that into a result code, and
    // the layout is destroyed before hr is examined.
    const HRESULT hr = RefuseOutOfMemory([&] {
        Layout layout(nodes, base, out, newBase);
        return layout.Run();
    });
    // A failure midway may have recorded extents for streams already copied, so they are dropped.
    // Bytes already flushed to out remain there.
    if (FAILED(hr))
        newBase->clear();
    return hr;
}

}  // namespace lc::ole
