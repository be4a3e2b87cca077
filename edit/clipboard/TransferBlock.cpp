/*
 * Flattens a slot into one block of bytes and rebuilds it in another context. The block is a
 * header with an image of the context's list slots, then the records of the lists, then a table
 * with one entry per list; list ids inside it are replaced by entry numbers. Writer follows
 * references breadth first, so they point forwards, and Reader relies on that when it turns
 * numbers back into new lists, undoing its work on failure. Embedded objects travel in a separate
 * pool file named in the header, which the writing program keeps locked until it releases it; a
 * sweep removes files nobody holds.
 */
#include "edit/clipboard/TransferBlock.h"

#include "edit/clipboard/EditOps.h"
#include "platform/base/ByteOrder.h"
#include "platform/memory/FileSpec.h"
#include "store/Scopes.h"
#include "store/StoreLists.h"
#include "store/services/ExchangeServices.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

namespace {

// Entry 0 describes the header itself, so real lists are numbered from 1 and a 0 in a record can
// mean no list.
constexpr std::uint8_t kHeaderKind = 255;
constexpr std::uint8_t kSettingsKind = 46;
constexpr std::size_t kCountAt = 4;
constexpr std::size_t kSignatureAt = 6;
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kFlagsAt = 10;
// A slot at context byte n lies at header byte 10 + n: the page list, at 6, is at 16. The flag
// word shares offset 10 with context byte 0; the lowest list slot is 6, so they do not overlap.
constexpr std::size_t kContextImageAt = 10;   // header offset of context byte 0
constexpr std::size_t kSettingsEntryAt = 78;  // context slot 68
constexpr std::int16_t kNone = -1;
// An entry count the 16-bit count field holds with entry numbers that stay positive.
constexpr std::size_t kMostEntries = 32767;
// The record-data streams are read and written with 16-bit byte counts.
constexpr std::uint64_t kMostStreamBytes = 65535;

// The pool files this program's clipboard holds: each kept open under a shared lock, so that
// another program's sweep of the folder passes them by.
struct HeldPoolFile {
    std::string path;
    // The lock lasts as long as this descriptor is open, so it is closed only when the file is
    // given up.
    int fd;
};

std::vector<HeldPoolFile>& HeldPoolFiles()
{
    static std::vector<HeldPoolFile> files;
    return files;
}

void HoldClipboardPoolFile(const std::string& path)
{
    // O_NOFOLLOW refuses a symbolic link under the name, and O_CLOEXEC keeps a started program
    // from inheriting the descriptor and with it the lock.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        // A file that could not be opened or locked is not listed, so ReleaseClipboardPoolFiles
        // will not remove it; a later sweep does once it is old enough.
        return;
    }
    HeldPoolFiles().push_back({path, fd});
}

// A pool file younger than this may be in the making (written but not yet held) and is kept.
constexpr std::time_t kPoolFileSettleSeconds = 60;

// The list slots a block carries, in the order the writer adds them.
struct ListSlot {
    // Byte offset of the slot in the context image, which is the block's layout; the member
    // pointer beside it reaches the same slot in the live structure.
    std::size_t contextAt;
    std::int16_t PUBCONTEXT::*id;
};
// Writer and Reader both walk this table, so a list slot missing here does not travel. With page
// and content lists both present, they become entries 1 and 2.
constexpr ListSlot kListSlots[] = {
    {6, &PUBCONTEXT::pageListId},      {84, &PUBCONTEXT::contentListId},
    {8, &PUBCONTEXT::storyListId},     {10, &PUBCONTEXT::fontListId},
    {12, &PUBCONTEXT::linkListId},     {16, &PUBCONTEXT::colorListId},
    {18, &PUBCONTEXT::inkListId},      {14, &PUBCONTEXT::styleListId},
    {22, &PUBCONTEXT::layerListId},    {62, &PUBCONTEXT::type37ListId},
    {78, &PUBCONTEXT::ruleSetListId},  {20, &PUBCONTEXT::word16ListId},
    {64, &PUBCONTEXT::transformListId}, {66, &PUBCONTEXT::type7ListId},
};

// The first four fields are stored in the block's table. The last two are kept only while reading,
// to tell Undo what to take back.
struct Entry {
    std::uint8_t kind = 0;
    std::uint16_t size = 0;
    std::uint32_t offset = 0;
    std::uint32_t count = 0;
    std::int16_t placed = kNone;   // reader: the destination list that received the records
    bool created = false;          // reader: that list was made for the entry
};

bool NoList(std::int16_t id)
{
    // Both values occur as "no list". The same test serves for entry numbers, where 0 would be the
    // header and -1 is written for none.
    return id == -1 || id == 0;
}

std::int16_t Load16(const std::uint8_t* at)
{
    // The sign matters: the stored bytes FF FF must come back as -1 to match kNone.
    return static_cast<std::int16_t>(lc::LoadLE16(at));
}

void Store16(std::uint8_t* at, std::int16_t v)
{
    lc::StoreLE16(at, static_cast<std::uint16_t>(v));
}

// Limits of the record types that name lists; 0 for the others.
std::uint32_t MostRecords(std::uint8_t kind)
{
    // The answer 0 also tells CarryReferences and FixReferences that the kind holds no list ids
    // and its records can be passed over.
    switch (kind) {
    case kTransferLinkType: return kTransferMostLinks;
    case kTransferInlineType: return kTransferMostInlines;
    case kTransferObjectType: return kTransferMostObjects;
    case kTransferStoryType: return kTransferMostStories;
    default: return 0;
    }
}

// The offsets of the list-id fields of a page object at `base` of a record.
void ObjectListFields(const std::uint8_t* rec, std::size_t base, std::vector<std::size_t>* at)
{
    // The field at 26 is looked at for every object kind, the others only for the kinds below. The
    // base is 0 for an object record and kInlineRunSegmentAt for an object inside an inline run.
    if (!NoList(Load16(rec + base + 26)))
        at->push_back(base + 26);
    auto add = [&](std::size_t field) {
        if (!NoList(Load16(rec + base + field)))
            at->push_back(base + field);
    };
    switch (rec[base]) {
    case 1: add(44); break;
    case 2: add(48); break;
    case 6: case 7: case 8: case 9: case 10: case 15: add(48); break;
    // With all its lists present and base 0, kind 11 yields the offsets 26, 48 and 60.
    case 11: add(48); add(60); break;
    case 12: add(46); break;
    default: break;
    }
}

constexpr std::size_t kLinkFlagsAt = 304;
constexpr std::size_t kLinkKindAt = 318;
constexpr std::size_t kLinkPoolValueAt = 322;
constexpr std::uint8_t kLinkEmbedded = 2;
constexpr std::size_t kLinkIdAt = 328;
constexpr std::size_t kSegLinkIdAt = 52;

bool LinkCarriesFirstList(const std::uint8_t* rec)
{
    // Bit 0x80 must be set and 0x100 clear: 0x0080 passes, 0x0180 does not. Otherwise the value at
    // 312 is not taken for a list id.
    const std::uint16_t flags = lc::LoadLE16(rec + kLinkFlagsAt);
    return (flags & 0x80) != 0 && (flags & 0x100) == 0;
}

// The offsets of the list-id fields of one record of a reference-carrying kind (record size
// already checked to be the kind's own).
std::vector<std::size_t> ListFields(std::uint8_t kind, const std::uint8_t* rec)
{
    // Serves both directions: the writer finds list ids in these fields, the reader entry numbers.
    // What decides about a field is stored in the record itself, so both sides pick the same ones.
    // The offsets read are fixed, which is why the record size must be checked first.
    std::vector<std::size_t> at;
    switch (kind) {
    case kTransferLinkType:
        for (std::size_t field : {std::size_t{312}, std::size_t{314}, std::size_t{316},
                                  std::size_t{326}}) {
            if (field == 312 && !LinkCarriesFirstList(rec))
                continue;
            if (!NoList(Load16(rec + field)))
                at.push_back(field);
        }
        break;
    case kTransferInlineType:
        // Without a segment in the run, the bytes at kInlineRunSegmentAt are not looked at.
        if (lc::LoadLE16(rec + kInlineRunPresentAt) != 0)
            ObjectListFields(rec, kInlineRunSegmentAt, &at);
        break;
    case kTransferObjectType:
        ObjectListFields(rec, 0, &at);
        break;
    case kTransferStoryType:
        // The ten words at offsets 0 to 18 can each name a list.
        for (std::size_t field = 0; field < 20; field += 2)
            if (!NoList(Load16(rec + field)))
                at.push_back(field);
        break;
    default:
        break;
    }
    return at;
}

// The record size each reference-carrying kind must have.
std::uint16_t KindRecordSize(std::uint8_t kind)
{
    switch (kind) {
    case kTransferLinkType: return static_cast<std::uint16_t>(kTransferLinkRecordSize);
    case kTransferInlineType: return static_cast<std::uint16_t>(kInlineRunSize);
    case kTransferObjectType: return static_cast<std::uint16_t>(sizeof(SEGMENT));
    case kTransferStoryType: return 40;
    default: return 0;
    }
}

// ---- Writing ----------------------------------------------------------------------------------

class Writer {
public:
    // Keeps references only: source, block and hooks must outlive the writer.
    Writer(const PUBCONTEXT& source, std::vector<std::uint8_t>* block, const TransferPoolHooks& pool)
        : m_source(source), m_block(*block), m_pool(pool)
    {
    }

    // A pool the hook cannot write leaves the embedded objects out: the block is written
    // again without them and their link records, everything else as it was.
    lc::ErrCode Run()
    {
        lc::ErrCode err = RunOnce();
        // Only a failed pool write earns a second pass; any other failure is final.
        // m_leaveObjectsOut keeps it to one retry.
        if (err != lc::kNoErr && m_poolFailed && !m_leaveObjectsOut) {
            if (err = CollectEmbeddedLinks(); err == lc::kNoErr) {
                m_leaveObjectsOut = true;
                err = RunOnce();
            }
        }
        return err;
    }

private:
    lc::ErrCode RunOnce()
    {
        // Starts from nothing, so that a second pass does not append to what the first one left.
        m_entries.clear();
        m_block.assign(kTransferHeaderSize, 0);
        m_entries.push_back({kHeaderKind, static_cast<std::uint16_t>(kTransferHeaderSize), 0, 1});
        std::uint8_t* header = m_block.data();
        lc::StoreLE16(header + kSignatureAt, kTransferSignature);
        // The reader compares only the high byte of this version with its own store's.
        lc::StoreLE16(header + kVersionAt, FSFileVersion(m_source.store));
        for (const ListSlot& slot : kListSlots) {
            std::int16_t entry = kNone;
            if (!NoList(m_source.*slot.id))
                if (lc::ErrCode err = AddListEntry(m_source.*slot.id, &entry); err != lc::kNoErr)
                    return err;
            // The address is taken afresh, since AddListEntry grows the block and may have moved
            // it; the pointer above must not be used from here on.
            Store16(m_block.data() + kContextImageAt + slot.contextAt, entry);
        }
        // No colour-engine settings travel: the reader keeps the destination's.
        Store16(m_block.data() + kSettingsEntryAt, kNone);
        lc::StoreLE16(m_block.data() + kFlagsAt, m_source.flags & kSlotContentFlags);
        // CarryReferences appends entries while this loop runs, so the size is read again each
        // turn and the new lists get their turn as well. If nine entries exist and a record of
        // entry 4 names a list, that list becomes entry 9. A list named twice is written twice.
        for (std::size_t e = 1; e < m_entries.size(); ++e)
            if (lc::ErrCode err = CarryReferences(e); err != lc::kNoErr)
                return err;
        // The table goes last, because the number of entries is known only after all references
        // were followed.
        const std::uint64_t tableAt = m_block.size();
        if (tableAt > std::numeric_limits<std::uint32_t>::max())
            return lc::Fail(kErrTransferBlock);
        lc::StoreLE32(m_block.data(), static_cast<std::uint32_t>(tableAt));
        // Fits in 16 bits, as AddListEntry stops at kMostEntries.
        lc::StoreLE16(m_block.data() + kCountAt, static_cast<std::uint16_t>(m_entries.size()));
        for (const Entry& entry : m_entries) {
            std::uint8_t raw[kTransferEntrySize];
            raw[0] = entry.kind;
            lc::StoreLE16(raw + 1, entry.size);
            lc::StoreLE32(raw + 3, entry.offset);
            lc::StoreLE32(raw + 7, entry.count);
            // This word is -1 in each entry, and ReadTable rejects a block where it is not.
            Store16(raw + 11, kNone);
            m_block.insert(m_block.end(), raw, raw + kTransferEntrySize);
        }
        return lc::kNoErr;
    }

    // The ids of the source's link records that need the pool.
    lc::ErrCode CollectEmbeddedLinks()
    {
        m_leftOut.clear();
        if (NoList(m_source.linkListId))
            return lc::kNoErr;
        HSTORELIST list = 0;
        if (lc::ErrCode err = FSOpenList(m_source.store, m_source.linkListId, 0, &list); err != lc::kNoErr)
            return err;
        ListCloser closer(list);
        std::uint8_t rec[kTransferLinkRecordSize];
        for (std::uint32_t i = 0; i < FSGetListElementCount(list); ++i) {
            if (lc::ErrCode err = FSReadBytes(list, static_cast<std::int32_t>(i), 1, rec); err != lc::kNoErr)
                return err;
            // Remembered by link id, because the objects that use a link name it by that id.
            if (rec[kLinkKindAt] == kLinkEmbedded)
                m_leftOut.push_back(static_cast<std::int32_t>(lc::LoadLE32(rec + kLinkIdAt)));
        }
        return lc::kNoErr;
    }

    // Whether a record of the block stays out while the objects are left out.
    bool LeftOut(std::uint8_t kind, const std::uint8_t* rec) const
    {
        // The link record and the embedded objects pointing at it are dropped together, so no
        // object is left with a link that did not travel. Records of other kinds stay.
        std::int32_t link = 0;
        if (kind == kTransferLinkType)
            link = static_cast<std::int32_t>(lc::LoadLE32(rec + kLinkIdAt));
        else if (kind == kTransferObjectType && rec[0] == kSegKindEmbedded)
            link = static_cast<std::int32_t>(lc::LoadLE32(rec + kSegLinkIdAt));
        else
            return false;
        return std::find(m_leftOut.begin(), m_leftOut.end(), link) != m_leftOut.end();
    }

    lc::ErrCode AddListEntry(std::int16_t listId, std::int16_t* entryNo)
    {
        // The entry's number is stored as a signed 16-bit value in the records, so the count is
        // limited before anything is added.
        if (m_entries.size() >= kMostEntries)
            return lc::Fail(kErrTransferBlock);
        HSTORELIST list = 0;
        if (lc::ErrCode err = FSOpenList(m_source.store, listId, 0, &list); err != lc::kNoErr)
            return err;
        ListCloser closer(list);
        Entry entry;
        entry.kind = FSGetListType(list);
        entry.size = FSGetListElementSize(list);
        entry.count = FSGetListElementCount(list);
        // Computed in 64 bits, as size times count can exceed 32 bits; the offsets in the table
        // have only 32.
        const std::uint64_t bytes = std::uint64_t{entry.size} * entry.count;
        const std::uint64_t offset = m_block.size();
        if (offset + bytes > std::numeric_limits<std::uint32_t>::max())
            return lc::Fail(kErrTransferBlock);
        entry.offset = static_cast<std::uint32_t>(offset);
        m_block.resize(static_cast<std::size_t>(offset + bytes));
        if (entry.count > 0)
            if (lc::ErrCode err = FSReadBytes(list, 0, entry.count, m_block.data() + offset);
                err != lc::kNoErr)
                return err;
        // Closes the gaps in place and keeps the order: with record 1 of 0, 1, 2 left out, record
        // 2 moves to position 1, the count becomes 2 and the block is cut by one record.
        if (m_leaveObjectsOut && entry.size > 0) {
            std::uint32_t kept = 0;
            for (std::uint32_t i = 0; i < entry.count; ++i) {
                const std::uint8_t* rec = m_block.data() + offset + std::size_t{i} * entry.size;
                if (LeftOut(entry.kind, rec))
                    continue;
                std::memmove(m_block.data() + offset + std::size_t{kept} * entry.size, rec, entry.size);
                ++kept;
            }
            entry.count = kept;
            m_block.resize(static_cast<std::size_t>(offset + std::uint64_t{entry.size} * kept));
        }
        *entryNo = static_cast<std::int16_t>(m_entries.size());
        m_entries.push_back(entry);
        return lc::kNoErr;
    }

    lc::ErrCode CarryReferences(std::size_t e)
    {
        // A copy, not a reference: AddListEntry pushes into m_entries and may move its elements.
        const Entry entry = m_entries[e];
        const std::uint32_t most = MostRecords(entry.kind);
        if (most == 0 || entry.count == 0)
            return lc::kNoErr;
        // ListFields reads at fixed offsets, so a record of another size would be read in the
        // wrong places or past its end.
        if (entry.count > most || entry.size != KindRecordSize(entry.kind) ||
            std::uint64_t{entry.size} * entry.count > kMostStreamBytes)
            return lc::Fail(kErrTransferBlock);
        // The records are taken out, since adding entries grows (and moves) the block.
        std::vector<std::uint8_t> records(m_block.begin() + entry.offset,
                                          m_block.begin() + entry.offset +
                                              std::size_t{entry.size} * entry.count);
        for (std::uint32_t i = 0; i < entry.count; ++i) {
            std::uint8_t* rec = records.data() + std::size_t{i} * entry.size;
            for (std::size_t field : ListFields(entry.kind, rec)) {
                std::int16_t number = kNone;
                if (lc::ErrCode err = AddListEntry(Load16(rec + field), &number); err != lc::kNoErr)
                    return err;
                // From here on the record names an entry of the block instead of a list of the
                // source store.
                Store16(rec + field, number);
            }
            if (entry.kind == kTransferLinkType && rec[kLinkKindAt] == kLinkEmbedded) {
                // The value is not carried over, since the object's data goes into the pool file.
                // WritePool may be reached for each embedded link but writes one file per block.
                lc::StoreLE32(rec + kLinkPoolValueAt, 0);
                if (lc::ErrCode err = WritePool(); err != lc::kNoErr)
                    return err;
            }
        }
        // Found again by offset, because the block may have moved meanwhile.
        std::memcpy(m_block.data() + entry.offset, records.data(), records.size());
        return lc::kNoErr;
    }

    lc::ErrCode WritePool()
    {
        if (m_poolWritten)
            return lc::kNoErr;
        // A missing hook is refused before m_poolFailed is set, so it does not lead to a second
        // pass.
        if (!m_pool.writePool)
            return lc::Fail(lc::kErrRefused);
        // Set ahead of the attempt and cleared at its end, so that each return in between counts
        // as a failed pool write for Run.
        m_poolFailed = true;
        std::string path;
        if (lc::ErrCode err = MakeClipboardPoolFile(&path); err != lc::kNoErr)
            return err;
        // The path and its terminating zero must fit into the fixed array of the file spec.
        if (path.size() >= kFileSpecPathSize) {
            ::unlink(path.c_str());
            return lc::Fail(kErrTempFolderUnusable);
        }
        if (lc::ErrCode err = m_pool.writePool(m_source, path.c_str()); err != lc::kNoErr) {
            ::unlink(path.c_str());
            return err;
        }
        m_poolFailed = false;
        // Held only after the hook has written it; until then its recent change time keeps other
        // programs' sweeps away.
        HoldClipboardPoolFile(path);
        _FILESPEC spec{};
        spec.mark = kFileSpecMark;
        std::memcpy(spec.path, path.c_str(), path.size() + 1);
        // The spec lies inside the header, whose place in the block is fixed, so it can be filled
        // in while the lists are still growing.
        std::memcpy(m_block.data() + kTransferPoolSpecAt, &spec, sizeof spec);
        m_poolWritten = true;
        return lc::kNoErr;
    }

    const PUBCONTEXT& m_source;
    std::vector<std::uint8_t>& m_block;
    const TransferPoolHooks& m_pool;
    std::vector<Entry> m_entries;
    bool m_poolWritten = false;
    bool m_poolFailed = false;          // the last pool write failed
    bool m_leaveObjectsOut = false;     // a second pass, without the objects that need the pool
    std::vector<std::int32_t> m_leftOut;   // their link records' ids
};

// ---- Reading ----------------------------------------------------------------------------------

class Reader {
public:
    // The bytes are not copied as a whole: the caller's block must stay valid until Run returns.
    Reader(const std::uint8_t* block, std::size_t size, PUBCONTEXT* dest,
           const TransferPoolHooks& pool)
        : m_block(block), m_size(size), m_dest(*dest), m_pool(pool)
    {
    }

    lc::ErrCode Run()
    {
        if (lc::ErrCode err = ReadTable(); err != lc::kNoErr)
            return err;
        // PasteContextLists may put a new list into this slot. Undo deletes that list, so the old
        // id has to go back or the context would name a list that is gone.
        const std::int16_t oldSlot20 = m_dest.word16ListId;
        lc::ErrCode err = PasteContextLists();
        if (err == lc::kNoErr)
            err = FixReferences();
        if (err == lc::kNoErr && m_needPool)
            err = ReadPool();
        if (err == lc::kNoErr) {
            // Set last, because FixRecord may add kSlotHasGroup to m_flags. Only the content bits
            // are replaced: 0x0010 in the destination and 0x0001 in the block give 0x0011.
            m_dest.flags = static_cast<std::uint16_t>(
                (m_dest.flags & ~kSlotContentFlags) | (m_flags & kSlotContentFlags));
            return lc::kNoErr;
        }
        Undo();
        m_dest.word16ListId = oldSlot20;
        // After a failure the content bits are cleared, not restored, so the slot counts as empty.
        m_dest.flags &= static_cast<std::uint16_t>(~kSlotContentFlags);
        return err;
    }

private:
    // Steps 1 and 2: the header and the entry table, every entry bounded by the record data.
    lc::ErrCode ReadTable()
    {
        if (!m_block || m_size < kTransferHeaderSize)
            return lc::Fail(kErrTransferBlock);
        std::memcpy(m_header, m_block, kTransferHeaderSize);
        const std::uint32_t tableAt = lc::LoadLE32(m_header);
        const std::uint16_t count = lc::LoadLE16(m_header + kCountAt);
        // A difference in the low byte of the version is accepted: 0x0301 and 0x0305 would match,
        // 0x0301 and 0x0401 would not.
        if (lc::LoadLE16(m_header + kSignatureAt) != kTransferSignature ||
            tableAt < kTransferHeaderSize || count == 0 || count > kMostEntries ||
            (lc::LoadLE16(m_header + kVersionAt) >> 8) != (FSFileVersion(m_dest.store) >> 8))
            return lc::Fail(kErrTransferBlock);
        // Bytes after the table are allowed, as clipboard memory may be larger than the block
        // written into it. The 64-bit sum cannot wrap for a table offset near the 32-bit limit.
        const std::uint64_t tableEnd = std::uint64_t{tableAt} + std::uint64_t{count} * kTransferEntrySize;
        if (tableEnd > m_size)
            return lc::Fail(kErrTransferBlock);
        m_entries.resize(count);
        for (std::size_t e = 0; e < count; ++e) {
            const std::uint8_t* raw = m_block + tableAt + e * kTransferEntrySize;
            Entry& entry = m_entries[e];
            entry.kind = raw[0];
            entry.size = lc::LoadLE16(raw + 1);
            entry.offset = lc::LoadLE32(raw + 3);
            entry.count = lc::LoadLE32(raw + 7);
            // Entry 0 must be exactly what RunOnce writes for the header; the checks for lists do
            // not apply to it.
            if (e == 0) {
                if (entry.kind != kHeaderKind || entry.size != kTransferHeaderSize ||
                    entry.offset != 0 || entry.count != 1 || Load16(raw + 11) != kNone)
                    return lc::Fail(kErrTransferBlock);
                continue;
            }
            if (Load16(raw + 11) != kNone)
                return lc::Fail(kErrTransferBlock);
            const std::uint64_t end =
                std::uint64_t{entry.offset} + std::uint64_t{entry.size} * entry.count;
            // Records must lie wholly between header and table. An entry without records is not
            // bounded, as nothing is read from it.
            if (entry.count > 0 && (entry.size == 0 || entry.offset < kTransferHeaderSize ||
                                    end > tableAt))
                return lc::Fail(kErrTransferBlock);
            const std::uint32_t most = MostRecords(entry.kind);
            // Guarantees that the fixed offsets of ListFields fall inside each record before any
            // of them is used.
            if (most != 0 && entry.count > 0 &&
                (entry.count > most || entry.size != KindRecordSize(entry.kind)))
                return lc::Fail(kErrTransferBlock);
        }
        m_flags = lc::LoadLE16(m_header + kFlagsAt);
        return lc::kNoErr;
    }

    // Puts entry `number` into list `listId` of the destination: checked, inserted before the
    // list's records, marked placed.
    lc::ErrCode AppendEntryToList(std::int16_t number, std::int16_t listId)
    {
        // Rules out the header entry, -1 and numbers beyond the table, since the number comes
        // straight from the block.
        if (number < 1 || static_cast<std::size_t>(number) >= m_entries.size())
            return lc::Fail(kErrTransferBlock);
        Entry& entry = m_entries[static_cast<std::size_t>(number)];
        // An entry goes into one list only; a second reference to it makes the whole read fail.
        if (entry.placed != kNone)
            return lc::Fail(kErrTransferBlock);
        HSTORELIST list = 0;
        if (lc::ErrCode err = FSOpenList(m_dest.store, listId, 1, &list); err != lc::kNoErr)
            return err;
        ListCloser closer(list);
        // The destination list must hold the same kind and size of record, or the inserted bytes
        // would be taken for something else.
        if (FSGetListType(list) != entry.kind || FSGetListElementSize(list) != entry.size)
            return lc::Fail(kErrTransferBlock);
        if (entry.count > 0) {
            if (lc::ErrCode err =
                    FSInsertBytes(list, 0, entry.count, 0, m_block + entry.offset);
                err != lc::kNoErr)
                return err;
            FSSetListChanged(list);
        }
        // Noted as soon as the records are in and before the ids are read, so that a failure there
        // is covered by Undo as well.
        entry.placed = listId;
        m_order.push_back(number);
        if (entry.kind == kTransferLinkType)
            return NoteObjectIds(list, entry);
        return lc::kNoErr;
    }

    // The ids the embedded objects' link records of `entry` (just inserted at the start of
    // `list`) carried and the ids they have now: a record whose id the list already held got
    // a fresh one, and its pool data goes under that.
    lc::ErrCode NoteObjectIds(HSTORELIST list, const Entry& entry)
    {
        std::uint8_t rec[kTransferLinkRecordSize];
        for (std::uint32_t i = 0; i < entry.count; ++i) {
            // The records were inserted at position 0, so record i of the entry is element i of
            // the list.
            const std::uint8_t* carried = m_block + entry.offset + std::size_t{i} * entry.size;
            if (carried[kLinkKindAt] != kLinkEmbedded)
                continue;
            if (lc::ErrCode err = FSReadBytes(list, static_cast<std::int32_t>(i), 1, rec);
                err != lc::kNoErr)
                return err;
            m_objectIds.push_back({static_cast<std::int32_t>(lc::LoadLE32(carried + kLinkIdAt)),
                                   static_cast<std::int32_t>(lc::LoadLE32(rec + kLinkIdAt))});
        }
        return lc::kNoErr;
    }

    // A new list of the entry's record type holding its records; its id in *listId (-1 when
    // it could not be made, nothing left behind).
    lc::ErrCode CreateListFromEntry(std::int16_t number, std::int16_t* listId)
    {
        *listId = kNone;
        if (number < 1 || static_cast<std::size_t>(number) >= m_entries.size())
            return lc::Fail(kErrTransferBlock);
        std::int16_t id = kNone;
        if (lc::ErrCode err = FSNewList(m_dest.store, m_entries[static_cast<std::size_t>(number)].kind, &id);
            err != lc::kNoErr)
            return err;
        // Places only the entry's own records. Entry numbers inside them stay as they are until
        // FixReferences reaches this entry.
        if (lc::ErrCode err = AppendEntryToList(number, id); err != lc::kNoErr) {
            lc::IgnoreCode(DeleteStoreList(m_dest.store, &id), "the first failure is the answer");
            return err;
        }
        // Tells Undo to delete the whole list and not just its first records.
        m_entries[static_cast<std::size_t>(number)].created = true;
        *listId = id;
        return lc::kNoErr;
    }

    lc::ErrCode PasteContextLists()
    {
        for (const ListSlot& slot : kListSlots) {
            const std::int16_t number = Load16(m_header + kContextImageAt + slot.contextAt);
            if (number == kNone)
                continue;
            std::int16_t& destId = m_dest.*slot.id;
            // The one slot the destination may lack: its list is made on demand. For the others a
            // missing list is an error.
            if (slot.contextAt == 20 && NoList(destId)) {
                std::int16_t made = kNone;
                if (lc::ErrCode err = CreateListFromEntry(number, &made); err != lc::kNoErr)
                    return err;
                destId = made;
                continue;
            }
            if (NoList(destId))
                return lc::Fail(kErrTransferBlock);
            if (lc::ErrCode err = AppendEntryToList(number, destId); err != lc::kNoErr)
                return err;
        }
        return lc::kNoErr;
    }

    // Step 6: every entry number in the placed records replaced by a list made for it.
    lc::ErrCode FixReferences()
    {
        // One pass in rising order is enough: lists made while fixing entry e have higher numbers
        // and are reached later. Entries that nobody placed by then are skipped.
        for (std::size_t e = 1; e < m_entries.size(); ++e) {
            const Entry entry = m_entries[e];
            if (MostRecords(entry.kind) == 0 || entry.count == 0 || entry.placed == kNone)
                continue;
            HSTORELIST list = 0;
            if (lc::ErrCode err = FSOpenList(m_dest.store, entry.placed, 1, &list); err != lc::kNoErr)
                return err;
            ListCloser closer(list);
            std::vector<std::uint8_t> rec(entry.size);
            for (std::uint32_t i = 0; i < entry.count; ++i) {
                const auto index = static_cast<std::int32_t>(i);
                if (lc::ErrCode err = FSReadBytes(list, index, 1, rec.data()); err != lc::kNoErr)
                    return err;
                // Runs before the element is locked, since it creates lists in the same store. Its
                // error waits until the record is written back and released, so the record names
                // the lists made so far even on failure.
                lc::ErrCode err = FixRecord(entry.kind, static_cast<std::int16_t>(e), rec.data());
                std::uint8_t* held = FSLockElement(list, index, 0);
                if (!held)
                    return lc::Fail(lc::kErrLockFailed);
                std::memcpy(held, rec.data(), rec.size());
                lc::IgnoreCode(FSMarkModified(FSGetListCurrentBlock(list)), "written just now");
                lc::IgnoreCode(FSReleaseElement(list), "it was locked just now");
                if (err != lc::kNoErr)
                    return err;
            }
            FSSetListChanged(list);
        }
        return lc::kNoErr;
    }

    lc::ErrCode FixRecord(std::uint8_t kind, std::int16_t self, std::uint8_t* rec)
    {
        for (std::size_t field : ListFields(kind, rec)) {
            const std::int16_t number = Load16(rec + field);
            // The writer only ever refers forwards, to an entry it added for this record.
            if (number <= self) {
                Store16(rec + field, kNone);
                return lc::Fail(kErrTransferBlock);
            }
            std::int16_t made = kNone;
            const lc::ErrCode err = CreateListFromEntry(number, &made);
            // Stored before the error is looked at: when no list could be made, the field gets -1
            // instead of keeping an entry number that would read as a list id.
            Store16(rec + field, made);
            if (err != lc::kNoErr)
                return err;
        }
        if (kind == kTransferObjectType) {
            if (rec[0] == kSegKindText)
                Store16(rec + 46, kNone);
            // Derived from the records themselves, so the flag is set for a group even when the
            // header did not carry it.
            if (rec[0] == kSegKindGroup)
                m_flags |= kSlotHasGroup;
        }
        if (kind == kTransferLinkType) {
            // ListFields passed over this field, so it still holds the writer's value, which means
            // nothing in this store.
            if (!LinkCarriesFirstList(rec))
                Store16(rec + 312, kNone);
            // Only noted here; the pool is read once all records are in place and their new ids
            // are known.
            if (rec[kLinkKindAt] == kLinkEmbedded)
                m_needPool = true;
        }
        return lc::kNoErr;
    }

    lc::ErrCode ReadPool()
    {
        if (m_poolRead)
            return lc::kNoErr;
        _FILESPEC spec{};
        std::memcpy(&spec, m_header + kTransferPoolSpecAt, sizeof spec);
        // The path comes from the block and may lack its terminating zero.
        spec.path[kFileSpecPathSize - 1] = '\0';
        // For the same reason only a file in this user's own pool folder, with a name as
        // MakeClipboardPoolFile forms it, is opened.
        if (spec.path[0] == '\0' || !m_pool.readPool || !IsClipboardPoolFile(spec.path))
            return lc::Fail(lc::kErrRefused);
        if (lc::ErrCode err =
                m_pool.readPool(spec.path, &m_dest, m_objectIds.data(), m_objectIds.size());
            err != lc::kNoErr)
            return err;
        m_poolRead = true;
        return lc::kNoErr;
    }

    // Step 9: what this read placed is taken out again, the newest first.
    void Undo()
    {
        // Going backwards deletes the lists made for a record before the record itself is removed.
        for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) {
            Entry& entry = m_entries[static_cast<std::size_t>(*it)];
            std::int16_t id = entry.placed;
            if (entry.created) {
                lc::IgnoreCode(DeleteStoreList(m_dest.store, &id), "undoing a failed paste");
                continue;
            }
            if (entry.count == 0)
                continue;
            HSTORELIST list = 0;
            if (FSOpenList(m_dest.store, id, 1, &list) != lc::kNoErr)
                continue;
            ListCloser closer(list);
            // AppendEntryToList inserted at position 0, so the first entry.count elements are the
            // ones to remove; what the list held before moves back to the front.
            lc::IgnoreCode(FSChangeElements(list, 1, 0, entry.count, 0, 0),
                           "undoing a failed paste");
            FSSetListChanged(list);
        }
    }

    const std::uint8_t* m_block;
    std::size_t m_size;
    PUBCONTEXT& m_dest;
    const TransferPoolHooks& m_pool;
    std::uint8_t m_header[kTransferHeaderSize] = {};
    std::uint16_t m_flags = 0;
    std::vector<Entry> m_entries;
    std::vector<std::int16_t> m_order;   // entries in the order they were placed
    std::vector<TransferObjectId> m_objectIds;   // embedded objects: carried and placed ids
    bool m_needPool = false;
    bool m_poolRead = false;
};

constexpr const char* kPoolPrefix = "LCClip-";
constexpr const char* kPoolSuffix = ".tmp";

}  // namespace

std::vector<std::size_t> TransferListFields(std::uint8_t kind, const std::uint8_t* record)
{
    // A null record gives no fields. The size is not checked here: the caller must pass a full
    // record of its kind.
    return record ? ListFields(kind, record) : std::vector<std::size_t>{};
}

TransferPoolHooks ProgramPoolHooks()
{
    TransferPoolHooks hooks;
    // If the services are not available the hooks stay as constructed. The functions above test
    // each hook before calling it.
    if (const ExchangeServices* exchange = nullptr; GetServices(&exchange) == lc::kNoErr)
        hooks = {exchange->writeTransferPool, exchange->readTransferPool};
    return hooks;
}

lc::ErrCode WriteTransferBlock(const PUBCONTEXT& source, std::vector<std::uint8_t>* block,
                               const TransferPoolHooks& pool)
{
    if (!block)
        return lc::Fail(lc::kErrRefused);
    Writer writer(source, block, pool);
    const lc::ErrCode err = writer.Run();
    // The swap also gives the memory back, and the caller never sees a half-written block.
    if (err != lc::kNoErr)
        std::vector<std::uint8_t>().swap(*block);
    return err;
}

lc::ErrCode ReadTransferBlock(const std::uint8_t* block, std::size_t size, PUBCONTEXT* dest,
                              const TransferPoolHooks& pool)
{
    if (!dest)
        return lc::Fail(lc::kErrRefused);
    // A null block is not tested here, since ReadTable refuses it.
    Reader reader(block, size, dest, pool);
    return reader.Run();
}

lc::ErrCode ClipboardPoolFolder(std::string* folder)
{
    if (!folder)
        return lc::Fail(lc::kErrRefused);
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. With /var/tmp and user id 1000 the folder is
    // /var/tmp/lc65k-clip-1000.
    std::string path = (tmp && *tmp) ? tmp : "/tmp";
    path += "/lc65k-clip-" + std::to_string(::getuid());
    // An existing folder is the normal case after the first copy; whether it is usable is decided
    // below.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return lc::Fail(kErrTempFolderUnusable);
    struct stat st {};
    // The name can be foreseen and the parent is usually shared, so another user may have made
    // something there. lstat looks at a symbolic link itself instead of following it, and only a
    // directory of this user with mode 0700 passes.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 0777) != 0700)
        return lc::Fail(kErrTempFolderUnusable);
    *folder = path;
    return lc::kNoErr;
}

lc::ErrCode MakeClipboardPoolFile(std::string* path)
{
    if (!path)
        return lc::Fail(lc::kErrRefused);
    std::string folder;
    if (lc::ErrCode err = ClipboardPoolFolder(&folder); err != lc::kNoErr)
        return err;
    std::string name = folder + "/" + kPoolPrefix + "XXXXXX" + kPoolSuffix;
    std::vector<char> buffer(name.begin(), name.end());
    // mkstemps replaces the six X in place, so it needs a writable, zero-terminated buffer. It
    // creates the file too, which stays behind empty for the hook to fill by its path.
    buffer.push_back('\0');
    const int fd = ::mkstemps(buffer.data(), static_cast<int>(std::strlen(kPoolSuffix)));
    if (fd < 0)
        return lc::Fail(kErrTempFolderUnusable);
    ::close(fd);
    *path = buffer.data();
    return lc::kNoErr;
}

bool IsClipboardPoolFile(const std::string& path)
{
    std::string folder;
    if (ClipboardPoolFolder(&folder) != lc::kNoErr)
        return false;
    // Comparing the prefix alone is not enough: the slash must follow, or a folder whose name
    // merely begins the same way would match.
    if (path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 ||
        path[folder.size()] != '/')
        return false;
    const std::string name = path.substr(folder.size() + 1);
    const std::size_t prefix = std::strlen(kPoolPrefix);
    const std::size_t suffix = std::strlen(kPoolSuffix);
    // The name is exactly 7 + 6 + 4 = 17 characters long. With no further slash allowed in it, the
    // path cannot lead out of the folder.
    if (name.size() != prefix + 6 + suffix || name.compare(0, prefix, kPoolPrefix) != 0 ||
        name.compare(name.size() - suffix, suffix, kPoolSuffix) != 0 ||
        name.find('/') != std::string::npos)
        return false;
    struct stat st {};
    // A symbolic link fails here, since lstat reports the link and not the file it points to.
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
}

void ReleaseClipboardPoolFiles()
{
    // The name is removed while the descriptor is still open, so the lock covers the file until it
    // is gone.
    for (const HeldPoolFile& held : HeldPoolFiles()) {
        struct stat open {};
        struct stat named {};
        // Only the file this program wrote goes, not one put under its name since.
        if (::fstat(held.fd, &open) == 0 && ::lstat(held.path.c_str(), &named) == 0 &&
            open.st_dev == named.st_dev && open.st_ino == named.st_ino)
            ::unlink(held.path.c_str());
        ::close(held.fd);
    }
    // The descriptors are closed by now; entries left in the list would be closed a second time at
    // the next release.
    HeldPoolFiles().clear();
}

void SweepClipboardPoolFiles()
{
    std::string folder;
    if (ClipboardPoolFolder(&folder) != lc::kNoErr)
        return;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    // The names are collected first, so that the folder is not changed while it is being read.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    ::closedir(dir);
    const std::time_t now = std::time(nullptr);
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        if (!IsClipboardPoolFile(path))
            continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // Between opening and locking, another file may have taken the name. Device and inode of
        // the open file are compared with those under the path, so that only the file that was
        // locked is removed. By age, a file changed 59 seconds ago stays and one changed 60
        // seconds ago goes.
        struct stat open {};
        struct stat named {};
        // Held by a running program's clipboard (or being read) when the lock is refused.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &open) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && open.st_ino == named.st_ino &&
            open.st_dev == named.st_dev && now - open.st_mtime >= kPoolFileSettleSeconds)
            ::unlink(path.c_str());
        ::close(fd);
    }
}
