// The defaults file: its header, the reader that checks a whole file image before it changes
// the defaults store, the writer that builds the image in memory and publishes it durably, and
// the setting aside of a file that cannot be used. The format is in AppDefaults.h.
//
// Promises (each shown by a test of store/tests/AppDefaultsTest.cpp):
//  1. A file is read whole and checked whole -- signature, length word, size table, checksum,
//     the defaults' length field against the file, every count against the bytes that are
//     there, the list sums, each data-list count, the settings length against what is left --
//     before the store is touched. A damaged file changes nothing in the store.
//  2. Nothing read from a file sizes an allocation beyond the file's own length, and no file
//     above kMaxDefaultsFileSize is read or written.
//  3. A write is whole or absent: the image is built in memory, written beside the old file,
//     flushed and renamed over it. On every failure the old file stays and the changed flag
//     stays set, so the next chance writes again.
//  4. What the format cannot count is refused, not wrapped: no list above 65,535 records, no
//     data list above 65,535 bytes.
//  5. A file that exists and cannot be used is never written over: LoadAppDefaults sets it
//     aside as "<path>.damaged" before the built-in defaults replace it, and when even that
//     fails, writes are refused for the rest of the run.
//
// The file under its name, and the calls that move it (each state names what is true of the
// file at the path the dialogs table answers):
//
//   absent   --WriteDefaultsFile-------------------------------> good
//   good     --LoadDefaultsFile (read, unchanged)--------------> good
//   good     --WriteDefaultsFile (new image renamed over it)---> good
//   good     --damage, truncation, a failing disk--------------> unusable
//   unusable --LoadAppDefaults: SetDefaultsFileAside-----------> absent ("<path>.damaged" kept)
//   unusable --SetDefaultsFileAside fails: writes refused------> unusable, for the whole run
//
// A file the load found unusable is never written over: LoadAppDefaults set it aside, or
// refused every write, before the first write of the run.
//
// In memory: DEFAULTSLISTS names the lists; its counts and sums are those of the last file
// read or written, its changed flag is set while the store holds what no file holds.
#include "store/AppDefaults.h"

#include "store/AppDefaultsInternal.h"
#include "store/PrivateData.h"
#include "store/StoreLists.h"
#include "store/services/ColorServices.h"
#include "store/services/DialogsServices.h"
#include "store/services/ShellServices.h"

#include "platform/base/ByteOrder.h"
#include "platform/base/DurableWrite.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/memory/Memory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// The largest count a 16-bit count field holds.
constexpr std::uint32_t kMaxCount16 = 0xFFFF;

constexpr std::size_t kPDataListIdAt = offsetof(PDATAINDEX, dataListId);

// A block from VMAllocate, freed on every way out.
class AllocatedBytes {
public:
    AllocatedBytes() = default;
    ~AllocatedBytes() { VMFree(m_data); }
    AllocatedBytes(const AllocatedBytes&) = delete;
    AllocatedBytes& operator=(const AllocatedBytes&) = delete;

    [[nodiscard]] lc::ErrCode Allocate(std::size_t size)
    {
        VMFree(m_data);
        m_data = static_cast<std::uint8_t*>(VMAllocate(static_cast<std::uint32_t>(size)));
        m_size = m_data ? size : 0;
        return m_data ? lc::kNoErr : lc::Fail(lc::kErrNoMemory);
    }
    std::uint8_t* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }

private:
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

// A movable block disposed of on every way out, locked while it is read.
class LockedBlock {
public:
    explicit LockedBlock(HGLOBAL block) : m_block(block) {}
    ~LockedBlock()
    {
        if (m_data)
            lc::IgnoreCode(VMUnlockHandle(m_block), "locked by Lock");
        if (m_block)
            lc::IgnoreCode(VMDisposeHandle(m_block), "the block is ours");
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;

    [[nodiscard]] lc::ErrCode Lock()
    {
        void* data = nullptr;
        if (lc::ErrCode err = VMLockHandle(m_block, &data); err != lc::kNoErr)
            return err;
        m_data = static_cast<const std::uint8_t*>(data);
        return lc::kNoErr;
    }
    const std::uint8_t* Data() const { return m_data; }
    std::uint32_t Size() const { return VMGetHandleSize(m_block); }

private:
    HGLOBAL m_block;
    const std::uint8_t* m_data = nullptr;
};

std::uint32_t ByteSum(const std::uint8_t* p, std::size_t n, std::uint32_t sum = 0)
{
    for (std::size_t i = 0; i < n; ++i)
        sum += p[i];
    return sum;
}

std::uint8_t HeaderSum(const std::uint8_t* header)
{
    return static_cast<std::uint8_t>(ByteSum(header, kDefaultsHeaderSize));
}

DEFAULTSLISTS ListsOfHeader(const std::uint8_t* header)
{
    DEFAULTSLISTS lists;
    std::memcpy(&lists, header + kDefaultsListsAt, sizeof lists);
    return lists;
}

// ---- Reading --------------------------------------------------------------------------------

// Where the parts of a checked image lie.
struct ImageLayout {
    std::size_t listAt[kDefaultListCount] = {};
    std::size_t pdataAt = 0;      // the data lists of the private-data index
    std::size_t settingsAt = 0;
    std::uint32_t settingsLength = 0;
};

// Promise 1: every field that places or sizes something is checked against the image.
lc::ErrCode CheckImage(const std::uint8_t* data, std::size_t size, ImageLayout* layout)
{
    if (!data || size < kDefaultsHeaderSize)
        return lc::Fail(kErrDefaultsHeader);
    if (lc::ErrCode err = CheckDefaultsHeader(data); err != lc::kNoErr)
        return err;
    // The defaults end where the length field says; what follows is the settings block's.
    const std::uint32_t length = lc::LoadLE32(data + kDefaultsFileLengthAt);
    if (size > kMaxDefaultsFileSize || length > size || length < kDefaultsHeaderSize)
        return lc::Fail(kErrDefaultsDamaged);
    size = length;
    const DEFAULTSLISTS header = ListsOfHeader(data);
    std::size_t at = kDefaultsHeaderSize;
    for (std::size_t pos = 0; pos < kDefaultListCount; ++pos) {
        const std::size_t length = std::size_t{header.counts[pos]} * kDefaultListSizes[pos];
        if (length > size - at)
            return lc::Fail(kErrDefaultsDamaged);
        // The font records' sum is not compared: other programs' font lists differ in bytes
        // that do not matter.
        if (pos != kDefaultFontsPos && ByteSum(data + at, length) != header.sums[pos])
            return lc::Fail(kErrDefaultsDamaged);
        layout->listAt[pos] = at;
        at += length;
    }
    layout->pdataAt = at;
    const std::uint8_t* index = data + layout->listAt[kDefaultPDataPos];
    for (std::size_t k = 0; k < header.counts[kDefaultPDataPos]; ++k) {
        const std::uint8_t* record = index + k * sizeof(PDATAINDEX);
        if (static_cast<std::int16_t>(lc::LoadLE16(record + kPDataListIdAt)) == -1)
            continue;   // written without a data list
        if (size - at < 2)
            return lc::Fail(kErrDefaultsDamaged);
        const std::size_t length = lc::LoadLE16(data + at);
        at += 2;
        if (length > size - at)
            return lc::Fail(kErrDefaultsDamaged);
        at += length;
    }
    if (header.settingsLength != size - at)
        return lc::Fail(kErrDefaultsDamaged);
    layout->settingsAt = at;
    layout->settingsLength = header.settingsLength;
    return lc::kNoErr;
}

lc::ErrCode InsertBytes(HSTORE store, std::int16_t id, std::uint32_t count, const void* data)
{
    if (count == 0)
        return lc::kNoErr;
    HSTORELIST list = 0;
    if (lc::ErrCode err = OpenStoreList(store, id, 1, &list); err != lc::kNoErr)
        return err;
    const lc::ErrCode inserted = FSInsertBytes(list, 0, count, 0, data);
    const lc::ErrCode closed = CloseStoreList(&list);
    return inserted != lc::kNoErr ? inserted : closed;
}

// The records of the private-data index go in with no data list (byte 14 -1): until its own
// data list is made and named, a record must not name a list of someone else's.
lc::ErrCode InsertPDataIndex(HSTORE store, std::int16_t id, const std::uint8_t* records,
                             std::uint32_t count)
{
    if (count == 0)
        return lc::kNoErr;
    AllocatedBytes copy;
    if (lc::ErrCode err = copy.Allocate(std::size_t{count} * sizeof(PDATAINDEX));
        err != lc::kNoErr)
        return err;
    std::memcpy(copy.Data(), records, copy.Size());
    for (std::uint32_t k = 0; k < count; ++k)
        lc::StoreLE16(copy.Data() + k * sizeof(PDATAINDEX) + kPDataListIdAt, 0xFFFF);
    return InsertBytes(store, id, count, copy.Data());
}

// Makes the data list of each index record that the file gave one, fills it, and names it in
// the record.
lc::ErrCode ReadDataLists(HSTORE store, std::int16_t indexId, const std::uint8_t* data,
                          const std::uint8_t* records, std::uint32_t count, std::size_t at)
{
    if (count == 0)
        return lc::kNoErr;
    HSTORELIST index = 0;
    if (lc::ErrCode err = OpenStoreList(store, indexId, 1, &index); err != lc::kNoErr)
        return err;
    lc::ErrCode err = lc::kNoErr;
    for (std::uint32_t k = 0; k < count && err == lc::kNoErr; ++k) {
        const std::uint8_t* record = records + k * sizeof(PDATAINDEX);
        if (static_cast<std::int16_t>(lc::LoadLE16(record + kPDataListIdAt)) == -1)
            continue;
        const std::uint16_t length = lc::LoadLE16(data + at);
        const std::uint8_t* bytes = data + at + 2;
        at += 2 + std::size_t{length};
        std::int16_t dataId = -1;
        if (err = NewStoreList(store, kPDataListRecordType, &dataId); err != lc::kNoErr)
            break;
        err = InsertBytes(store, dataId, length, bytes);
        std::uint8_t* stored = nullptr;
        if (err == lc::kNoErr)
            err = FSReadElement(index, static_cast<std::int32_t>(k), &stored, nullptr);
        if (err == lc::kNoErr) {
            lc::StoreLE16(stored + kPDataListIdAt, static_cast<std::uint16_t>(dataId));
            FSSetListChanged(index);
            err = FSMarkModified(FSGetListCurrentBlock(index));
            if (err != lc::kNoErr)   // the record must not name a list that is deleted below
                lc::StoreLE16(stored + kPDataListIdAt, 0xFFFF);
        }
        if (err != lc::kNoErr)
            lc::IgnoreCode(DeleteStoreList(store, &dataId), "the first failure is answered");
    }
    lc::IgnoreCode(FSReleaseElement(index), "the lock taken above");
    const lc::ErrCode closed = CloseStoreList(&index);
    return err != lc::kNoErr ? err : closed;
}

lc::ErrCode ReadImage(HSTORE store, DEFAULTSLISTS* lists, const std::uint8_t* data,
                      std::size_t size, const ColorServices& color, DefaultsReadFailure* failure)
{
    ImageLayout layout;
    if (lc::ErrCode err = CheckImage(data, size, &layout); err != lc::kNoErr) {
        *failure = DefaultsReadFailure::Damaged;
        return err;
    }
    DEFAULTSLISTS fresh = ListsOfHeader(data);
    *failure = DefaultsReadFailure::Store;
    lc::ErrCode err = CreateDefaultLists(store, &fresh);
    for (std::size_t pos = 0; pos < kDefaultListCount && err == lc::kNoErr; ++pos) {
        const std::uint8_t* records = data + layout.listAt[pos];
        err = pos == kDefaultPDataPos
                  ? InsertPDataIndex(store, fresh.listIds[pos], records, fresh.counts[pos])
                  : InsertBytes(store, fresh.listIds[pos], fresh.counts[pos], records);
    }
    if (err == lc::kNoErr)
        err = ReadDataLists(store, fresh.listIds[kDefaultPDataPos], data,
                            data + layout.listAt[kDefaultPDataPos],
                            fresh.counts[kDefaultPDataPos], layout.pdataAt);
    if (err == lc::kNoErr)
        err = InsertBytes(store, fresh.settingsListId, layout.settingsLength,
                          data + layout.settingsAt);
    if (err == lc::kNoErr) {
        if (err = color.checkColorEngine(); err != lc::kNoErr) {
            ShowDefaultsAlert(kAlertColorEngine, err);
            *failure = DefaultsReadFailure::Engine;
        }
    }
    if (err == lc::kNoErr)
        err = color.installColorSettings(data + layout.settingsAt, layout.settingsLength);
    if (err != lc::kNoErr) {
        DeleteDefaultLists(store, &fresh);
        return err;
    }
    // The working copies are the program's own, made again after every read.
    fresh.colorArrayId = fresh.stylesCopyId = fresh.frameOptsCopyId = -1;
    fresh.settingsLength = layout.settingsLength;
    fresh.changed = 0;
    *lists = fresh;
    *failure = DefaultsReadFailure::None;
    return lc::kNoErr;
}

// Reads the whole file at `path` into *image (promise 2).
lc::ErrCode ReadWholeFile(const char* path, AllocatedBytes* image, DefaultsReadFailure* failure)
{
    *failure = DefaultsReadFailure::File;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        *failure = DefaultsReadFailure::NoFile;
        return lc::Fail(kErrSpecNoFile);
    }
    if (error || status.type() != std::filesystem::file_type::regular)
        return lc::Fail(kErrSpecRefused);
    if (DefaultsFileFaults().ShouldFail())
        return lc::Fail(kErrSeekFailed);
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return lc::Fail(errno == ENOENT ? kErrSpecNoFile : kErrSpecRefused);
    struct Closer {
        std::FILE* file;
        ~Closer() { std::fclose(file); }
    } closer{file};
    if (std::fseek(file, 0, SEEK_END) != 0)
        return lc::Fail(kErrSeekFailed);
    const long length = std::ftell(file);
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0)
        return lc::Fail(kErrSeekFailed);
    if (static_cast<unsigned long>(length) > kMaxDefaultsFileSize) {
        *failure = DefaultsReadFailure::Damaged;
        return lc::Fail(kErrDefaultsDamaged);
    }
    if (lc::ErrCode err = image->Allocate(static_cast<std::size_t>(length)); err != lc::kNoErr) {
        *failure = DefaultsReadFailure::Store;
        return err;
    }
    if (DefaultsFileFaults().ShouldFail() ||
        std::fread(image->Data(), 1, image->Size(), file) != image->Size())
        return lc::Fail(kErrSeekFailed);
    *failure = DefaultsReadFailure::None;
    return lc::kNoErr;
}

// ---- Writing --------------------------------------------------------------------------------

// Appends the records of list `id` to the image at *at; `expected` is the length counted
// before, which the walk must meet exactly.
lc::ErrCode CopyList(HSTORE store, std::int16_t id, std::uint8_t* image, std::size_t* at,
                     std::size_t expected)
{
    if (id == -1 || expected == 0)
        return lc::kNoErr;
    ScopedList list;
    if (lc::ErrCode err = list.Open(store, id, 0); err != lc::kNoErr)
        return err;
    std::size_t copied = 0;
    const lc::ErrCode err =
        ForEachListBlock(list.Handle(), [&](const std::uint8_t* begin, const std::uint8_t* end) {
            const auto n = static_cast<std::size_t>(end - begin);
            if (copied + n <= expected)
                std::memcpy(image + *at + copied, begin, n);
            copied += n;
        });
    if (err != lc::kNoErr)
        return err;
    if (copied != expected)
        return lc::Fail(kErrStoreDamaged);
    *at += expected;
    return lc::kNoErr;
}

// The data lists of the private-data index: the index list, and the bytes they take in the
// file (a count word and the content of each).
struct DataLists {
    std::int16_t indexId = -1;
    std::uint32_t total = 0;
};

// Walks the data lists that the records of the private-data index `indexId` name, in record
// order (a record naming -1 has none; no index, -1, has none at all): visit(dataId, length)
// for each, its length in bytes at most kMaxCount16, the list open meanwhile. The store's code,
// kErrStoreTooLarge for a longer list (promise 4), or the first code visit answers ends the
// walk.
template <typename Visit>
lc::ErrCode ForEachDataList(HSTORE store, std::int16_t indexId, Visit visit)
{
    if (indexId == -1)
        return lc::kNoErr;
    ScopedList index;
    if (lc::ErrCode err = index.Open(store, indexId, 0); err != lc::kNoErr)
        return err;
    const std::uint32_t count = FSGetListElementCount(index.Handle());
    for (std::uint32_t k = 0; k < count; ++k) {
        std::uint8_t* record = nullptr;
        if (lc::ErrCode err = FSReadElement(index.Handle(), static_cast<std::int32_t>(k), &record,
                                            nullptr);
            err != lc::kNoErr)
            return err;
        const auto dataId = static_cast<std::int16_t>(lc::LoadLE16(record + kPDataListIdAt));
        lc::IgnoreCode(FSReleaseElement(index.Handle()), "the lock taken above");
        if (dataId == -1)
            continue;
        ScopedList dataList;
        if (lc::ErrCode err = dataList.Open(store, dataId, 0); err != lc::kNoErr)
            return err;
        const std::uint32_t length = FSGetListElementCount(dataList.Handle());
        if (length > kMaxCount16)
            return lc::Fail(kErrStoreTooLarge);
        if (lc::ErrCode err = visit(dataId, length); err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

lc::ErrCode MeasureDataLists(HSTORE store, std::int16_t indexId, DataLists* out)
{
    out->indexId = indexId;
    out->total = 0;
    return ForEachDataList(store, indexId, [&](std::int16_t, std::uint32_t length) {
        out->total += 2 + length;
        return lc::kNoErr;
    });
}

lc::ErrCode CopyDataLists(HSTORE store, const DataLists& lists, std::uint8_t* image,
                          std::size_t* at)
{
    return ForEachDataList(store, lists.indexId, [&](std::int16_t dataId, std::uint32_t length) {
        lc::StoreLE16(image + *at, static_cast<std::uint16_t>(length));
        *at += 2;
        return CopyList(store, dataId, image, at, length);
    });
}

// Puts `length` bytes into a new settings-block list and deletes the old one: the old block
// stays whole until the new one is.
lc::ErrCode ReplaceSettingsBlock(HSTORE store, DEFAULTSLISTS* lists, const std::uint8_t* data,
                                 std::uint32_t length)
{
    std::int16_t id = -1;
    if (lc::ErrCode err = NewStoreList(store, kDefaultsSettingsType, &id); err != lc::kNoErr)
        return err;
    lc::ErrCode err = InsertBytes(store, id, length, data);
    std::int16_t old = lists->settingsListId;
    if (err == lc::kNoErr)
        err = DeleteStoreList(store, &old);
    if (err != lc::kNoErr) {
        lc::IgnoreCode(DeleteStoreList(store, &id), "the first failure is answered");
        return err;
    }
    lists->settingsListId = id;
    lists->settingsLength = length;
    return lc::kNoErr;
}

}  // namespace

// ---- Header ---------------------------------------------------------------------------------

lc::ErrCode CheckDefaultsHeader(const std::uint8_t* header)
{
    if (!header || lc::LoadLE16(header) != kDefaultsFileSignature ||
        lc::LoadLE16(header + 2) != kDefaultsHeaderSize)
        return lc::Fail(kErrDefaultsHeader);
    for (std::size_t pos = 0; pos < kDefaultListCount; ++pos)
        if (lc::LoadLE16(header + kDefaultsListsAt + 2 * pos) != kDefaultListSizes[pos])
            return lc::Fail(kErrDefaultsDamaged);
    if (HeaderSum(header) != 0xFF)
        return lc::Fail(kErrDefaultsDamaged);
    return lc::kNoErr;
}

void MakeDefaultsHeader(std::uint8_t* header)
{
    lc::StoreLE16(header, kDefaultsFileSignature);
    lc::StoreLE16(header + 2, kDefaultsHeaderSize);
    for (std::size_t pos = 0; pos < kDefaultListCount; ++pos)
        lc::StoreLE16(header + kDefaultsListsAt + 2 * pos, kDefaultListSizes[pos]);
    lc::StoreLE16(header + 4, 0);
    header[4] = static_cast<std::uint8_t>(0xFF - HeaderSum(header));
}

// ---- Reading --------------------------------------------------------------------------------

lc::ErrCode ReadDefaultsImage(HSTORE store, DEFAULTSLISTS* lists, const std::uint8_t* data,
                              std::size_t size, bool* engineFailed)
{
    if (engineFailed)
        *engineFailed = false;
    if (!lists)
        return lc::Fail(lc::kErrRefused);
    const ColorServices* color = nullptr;
    if (lc::ErrCode err = GetServices(&color); err != lc::kNoErr)
        return err;
    DefaultsReadFailure failure = DefaultsReadFailure::None;
    const lc::ErrCode err = ReadImage(store, lists, data, size, *color, &failure);
    lists->changed = 0;
    if (engineFailed)
        *engineFailed = failure == DefaultsReadFailure::Engine;
    return err;
}

lc::ErrCode LoadDefaultsFileAt(HSTORE store, DEFAULTSLISTS* lists, char* path, std::size_t size,
                               DefaultsReadFailure* failure)
{
    *failure = DefaultsReadFailure::None;
    const DialogsServices* dialogs = nullptr;
    const ColorServices* color = nullptr;
    if (lc::ErrCode err = GetServices(&dialogs, &color); err != lc::kNoErr) {
        lists->changed = 0;
        return err;
    }
    *failure = DefaultsReadFailure::Path;
    if (!path || size == 0)
        return lc::Fail(lc::kErrRefused);
    path[0] = '\0';
    lc::ErrCode err = dialogs->openDefaultsFile(path, size);
    if (err == lc::kNoErr && std::memchr(path, '\0', size) == nullptr)
        err = lc::Fail(lc::kErrRefused);
    if (err != lc::kNoErr) {
        path[0] = '\0';
        lists->changed = 0;
        return err;
    }
    AllocatedBytes image;
    err = ReadWholeFile(path, &image, failure);
    if (err == lc::kNoErr)
        err = ReadImage(store, lists, image.Data(), image.Size(), *color, failure);
    lists->changed = 0;
    return err;
}

lc::ErrCode LoadDefaultsFile(HSTORE store, DEFAULTSLISTS* lists, bool* engineFailed)
{
    if (engineFailed)
        *engineFailed = false;
    if (!lists)
        return lc::Fail(lc::kErrRefused);
    char path[kDefaultsPathSize];
    DefaultsReadFailure failure = DefaultsReadFailure::None;
    const lc::ErrCode err = LoadDefaultsFileAt(store, lists, path, sizeof path, &failure);
    if (engineFailed)
        *engineFailed = failure == DefaultsReadFailure::Engine;
    return err;
}

lc::ErrCode SetDefaultsFileAside(const char* path, char* keptAs, std::size_t size)
{
    if (!keptAs || size == 0)
        return lc::Fail(lc::kErrRefused);
    keptAs[0] = '\0';
    if (!path)
        return lc::Fail(kErrSpecBadPath);
    const std::size_t length = std::strlen(path);
    if (length + sizeof kDamagedDefaultsSuffix > size)
        return lc::Fail(kErrSpecBadPath);
    char target[kDefaultsPathSize + sizeof kDamagedDefaultsSuffix];
    if (length + sizeof kDamagedDefaultsSuffix > sizeof target)
        return lc::Fail(kErrSpecBadPath);
    std::memcpy(target, path, length);
    std::memcpy(target + length, kDamagedDefaultsSuffix, sizeof kDamagedDefaultsSuffix);
    if (DefaultsFileFaults().ShouldFail())
        return lc::Fail(kErrSpecRefused);
    if (const lc::ErrCode err = lc::SetDamagedFileAside(path, target); err != lc::kNoErr)
        return lc::Fail(err == lc::kErrAsideNoFile ? kErrSpecNoFile : kErrSpecRefused);
    std::memcpy(keptAs, target, length + sizeof kDamagedDefaultsSuffix);
    return lc::kNoErr;
}

DefaultsTrailerSource& TrailerSource()
{
    static DefaultsTrailerSource source = nullptr;
    return source;
}

void SetDefaultsTrailerSource(DefaultsTrailerSource source) { TrailerSource() = source; }

bool& DefaultsWritesRefused()
{
    static bool refused = false;
    return refused;
}

lc::FaultInjector& DefaultsFileFaults()
{
    static lc::FaultInjector faults;
    return faults;
}

void ShowDefaultsAlert(std::int16_t alert, lc::ErrCode reason)
{
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) == lc::kNoErr)
        shell->errorAlertWithReason(alert, reason);
}

// ---- Writing --------------------------------------------------------------------------------

lc::ErrCode WriteDefaultsFile(HSTORE store, DEFAULTSLISTS* lists)
{
    if (!lists || lists->listIds[kDefaultsRecordPos] == -1 || DefaultsWritesRefused())
        return lc::Fail(lc::kErrRefused);
    const DialogsServices* dialogs = nullptr;
    const ColorServices* color = nullptr;
    if (lc::ErrCode err = GetServices(&dialogs, &color); err != lc::kNoErr)
        return err;
    // The file keeps the flag as it stood; in memory, whatever fails below, the store still
    // holds what no file holds.
    const std::uint16_t changedOnEntry = lists->changed;
    lists->changed = 1;
    char path[kDefaultsPathSize];
    path[0] = '\0';
    if (lc::ErrCode err = dialogs->createDefaultsFile(path, sizeof path); err != lc::kNoErr)
        return err;
    if (std::memchr(path, '\0', sizeof path) == nullptr || path[0] == '\0')
        return lc::Fail(lc::kErrRefused);

    HGLOBAL flat = 0;
    if (lc::ErrCode err = color->flattenColorSettings(&flat); err != lc::kNoErr)
        return err;
    LockedBlock settings(flat);
    if (lc::ErrCode err = settings.Lock(); err != lc::kNoErr)
        return err;

    DEFAULTSLISTS next = *lists;
    if (lc::ErrCode err = ComputeDefaultListSums(store, &next); err != lc::kNoErr)
        return err;
    DataLists dataLists;
    if (lc::ErrCode err = MeasureDataLists(store, next.listIds[kDefaultPDataPos], &dataLists);
        err != lc::kNoErr)
        return err;
    std::uint64_t total = kDefaultsHeaderSize + std::uint64_t{dataLists.total} + settings.Size();
    for (std::size_t pos = 0; pos < kDefaultListCount; ++pos)
        total += std::uint64_t{next.counts[pos]} * kDefaultListSizes[pos];
    std::vector<std::uint8_t> trailer;
    if (TrailerSource())
        if (lc::ErrCode err = TrailerSource()(&trailer); err != lc::kNoErr)
            return err;
    if (total + trailer.size() > kMaxDefaultsFileSize)   // promise 2
        return lc::Fail(kErrStoreTooLarge);

    AllocatedBytes image;
    if (lc::ErrCode err = image.Allocate(static_cast<std::size_t>(total + trailer.size()));
        err != lc::kNoErr)
        return err;
    std::size_t at = kDefaultsHeaderSize;
    for (std::size_t pos = 0; pos < kDefaultListCount; ++pos)
        if (lc::ErrCode err = CopyList(store, next.listIds[pos], image.Data(), &at,
                                       std::size_t{next.counts[pos]} * kDefaultListSizes[pos]);
            err != lc::kNoErr)
            return err;
    if (lc::ErrCode err = CopyDataLists(store, dataLists, image.Data(), &at); err != lc::kNoErr)
        return err;
    if (settings.Size() != 0)
        std::memcpy(image.Data() + at, settings.Data(), settings.Size());
    at += settings.Size();
    if (at != total)
        return lc::Fail(kErrStoreDamaged);
    if (!trailer.empty())
        std::memcpy(image.Data() + at, trailer.data(), trailer.size());
    if (lc::ErrCode err = ReplaceSettingsBlock(store, &next, settings.Data(), settings.Size());
        err != lc::kNoErr)
        return err;
    // From here the lists name the new settings block, whatever the write does.
    next.changed = 1;
    *lists = next;

    DEFAULTSLISTS header = next;
    header.changed = changedOnEntry;
    std::memcpy(image.Data() + kDefaultsListsAt, &header, sizeof header);
    lc::StoreLE32(image.Data() + kDefaultsFileLengthAt, static_cast<std::uint32_t>(total));
    MakeDefaultsHeader(image.Data());
    if (lc::ErrCode err = lc::WriteFileDurably(path, image.Data(), image.Size(), 0666,
                                               &DefaultsFileFaults());
        err != lc::kNoErr) {
        ShowDefaultsAlert(kAlertDefaultsCreate, err);
        return err;
    }
    lists->changed = 0;
    return lc::kNoErr;
}
