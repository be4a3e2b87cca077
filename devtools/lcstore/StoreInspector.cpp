// The inspector never hands the store library a callback that can reach the file: the stream
// is read once through the real callbacks opened read-only, and the library then reads the
// store from a copy in memory through a table of its own, which is registered only while a
// store is opened and replaced by the previous registration afterwards.
#include "devtools/lcstore/StoreInspector.h"

#include "devtools/common/CodeMeanings.h"

#include "store/StorageCallbacks.h"
#include "store/StoreDescription.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/memory/Memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

namespace {

// The largest count a single MemRead or MemWrite accepts, and the piece ReadStoreStream reads at a
// time: a stream of 150000 bytes comes in as 65535, 65535 and 18930.
constexpr std::uint32_t kReadPiece = 0xFFFF;
// The largest value a 16-bit list id can hold. A loop up to and including it has to count in a
// wider type, as GetListSummaries does.
constexpr std::int16_t kLastListId = 32767;
// Only its being non-zero matters: the callbacks below take a stream of 0 as closed and any other
// value as open.
constexpr std::uint32_t kFakeHandle = 1;

// ---- The in-memory file ---------------------------------------------------------------------

std::vector<std::uint8_t>& MemoryImage()
{
    // The callbacks are plain functions without a context argument, so the bytes they serve must
    // be reachable from a static place. It follows that one image can be served at a time;
    // MemoryFileScope fills and empties it.
    static std::vector<std::uint8_t> image;
    return image;
}

// Leaves the spec in the closed state, which MemOpen demands.
std::int16_t MemCreateSpec(_FILESPEC* spec, std::int32_t)
{
    if (!spec)
        return lc::kErrRefused;
    spec->storage = 0;
    spec->stream = 0;
    spec->pool = 0;
    return lc::kNoErr;
}

std::int16_t MemOpenCreate(_FILESPEC*)
{
    return kErrCreateFailed;
}

std::int16_t MemOpen(_FILESPEC* spec, std::int16_t mode)
{
    // A spec that is still open is refused, so each open needs a MemClose before the next one on
    // the same spec. The path is not looked at: whatever name the spec carries, it gets the one
    // image.
    if (!spec || spec->stream != 0)
        return lc::kErrRefused;
    // Both modes open the same image, and the mode is not kept; MemWrite works after either.
    if (mode != 0 && mode != 1)
        return kErrBadOpenMode;
    spec->storage = kFakeHandle;
    spec->stream = kFakeHandle;
    return lc::kNoErr;
}

std::int16_t MemDelete(_FILESPEC*)
{
    return lc::kErrRefused;
}

std::int16_t MemClose(_FILESPEC* spec)
{
    // Closing twice, or closing nothing, succeeds and changes nothing more.
    if (spec) {
        spec->storage = 0;
        spec->stream = 0;
    }
    return lc::kNoErr;
}

std::int16_t MemRead(_FILESPEC* spec, std::uint32_t offset, std::uint32_t count, void* buffer)
{
    const std::vector<std::uint8_t>& image = MemoryImage();
    // A null buffer is accepted only together with a count of 0.
    if (!spec || spec->stream == 0 || count > kReadPiece || (count > 0 && !buffer))
        return lc::kErrRefused;
    // The offset is tested first so that the subtraction cannot wrap. With an image of 1000 bytes,
    // offset 900 takes a count of 100 but not 101, and offset 1000 takes only 0. A read is never
    // shortened: it is served whole or refused.
    if (offset > image.size() || image.size() - offset < count)
        return lc::kErrRefused;
    // memcpy must not be given a null pointer even for zero bytes, and the buffer may be null
    // here.
    if (count > 0)
        std::memcpy(buffer, image.data() + offset, count);
    return lc::kNoErr;
}

// Writes land in the copy: the store library may tidy a file it opened, and the copy is
// thrown away.
std::int16_t MemWrite(_FILESPEC* spec, std::uint32_t offset, std::uint32_t count,
                      const void* buffer)
{
    std::vector<std::uint8_t>& image = MemoryImage();
    if (!spec || spec->stream == 0 || count > kReadPiece || (count > 0 && !buffer))
        return lc::kErrRefused;
    // Added in 64 bits, because offset plus count can pass the 32-bit range and would then look
    // like a small end inside the image.
    const std::uint64_t end = static_cast<std::uint64_t>(offset) + count;
    // A write past the end grows the image; resize fills a gap between the old end and the offset
    // with zeros.
    if (end > image.size())
        image.resize(end);
    if (count > 0)
        std::memcpy(image.data() + offset, buffer, count);
    return lc::kNoErr;
}

std::int16_t MemFlush(_FILESPEC* spec)
{
    return spec && spec->stream != 0 ? lc::kNoErr : lc::kErrRefused;
}

std::int16_t MemSetEOF(_FILESPEC* spec, std::uint32_t length)
{
    if (!spec || spec->stream == 0)
        return lc::kErrRefused;
    // Rounds down to a multiple of 1024 and adds one full block, so the image always ends beyond
    // the asked length: 0 and 1023 give 1024, while 1024 and 1500 give 2048. Bytes gained are
    // zero, bytes beyond the new end are dropped.
    MemoryImage().resize((static_cast<std::uint64_t>(length) & ~std::uint64_t{1023}) + 1024);
    return lc::kNoErr;
}

std::int16_t MemGetEOF(_FILESPEC* spec, std::uint32_t* length)
{
    if (!length)
        return lc::kErrRefused;
    *length = 0;
    // The length has already been set to 0, so a caller that is refused here does not read an old
    // value.
    if (!spec || spec->stream == 0)
        return lc::kErrRefused;
    *length = static_cast<std::uint32_t>(MemoryImage().size());
    return lc::kNoErr;
}

// The answer is a truth value and not an error code: 1 for the same file, 0 for different ones or
// a null spec. Paths are compared as text, so two spellings of one path count as two files.
std::int16_t MemSameFile(const _FILESPEC* a, const _FILESPEC* b)
{
    return a && b && std::strncmp(a->path, b->path, kFileSpecPathSize) == 0 ? 1 : 0;
}

// The initialisers go by position. MemOpenCreate, MemDelete, MemClose and MemFlush share one
// signature, so the compiler would accept two of them swapped.
constexpr StorageCallbacks kMemoryCallbacks{&MemCreateSpec, &MemOpenCreate, &MemOpen,
                                            &MemDelete,     &MemClose,      &MemRead,
                                            &MemWrite,      &MemFlush,      &MemSetEOF,
                                            &MemGetEOF,     &MemSameFile};

// Serves `image` to the store library for as long as it lives, then puts back the table that
// was registered before (or none).
class MemoryFileScope {
public:
    explicit MemoryFileScope(const std::vector<std::uint8_t>& image)
    {
        // The table is copied by value before the new registration, so putting it back does not
        // depend on what the returned pointer shows later.
        if (const StorageCallbacks* current = VMGetStorageCallbacks())
            m_previous = *current;
        // A copy again: what the library writes stays out of the caller's vector, and
        // CheckStoreFile can open the same bytes a second time.
        MemoryImage() = image;
        std::int16_t version = kStorageCallbacksVersion;
        // A constructor has no code to answer, so a refusal is only noted; the caller must ask
        // IsRegistered before opening a store.
        m_registered = VMRegisterStorageCallbacks(&kMemoryCallbacks, &version) == lc::kNoErr;
    }

    ~MemoryFileScope()
    {
        // Our own table goes first, and only if it was accepted; the earlier one is registered
        // after that, whether or not ours ever was.
        if (m_registered)
            lc::IgnoreCode(VMUnregisterStorageCallbacks(kStorageCallbacksVersion), "ours");
        if (m_previous) {
            std::int16_t version = kStorageCallbacksVersion;
            lc::IgnoreCode(VMRegisterStorageCallbacks(&*m_previous, &version),
                           "it was registered before");
        }
        MemoryImage().clear();
        // The vector is static and clear() alone keeps its capacity, so the memory of a large file
        // would stay held after the scope ends.
        MemoryImage().shrink_to_fit();
    }

    // A second copy of the scope would empty the image and restore the registration a second time.
    MemoryFileScope(const MemoryFileScope&) = delete;
    MemoryFileScope& operator=(const MemoryFileScope&) = delete;

    bool IsRegistered() const { return m_registered; }

private:
    std::optional<StorageCallbacks> m_previous;
    bool m_registered = false;
};

lc::ErrCode MakeSpec(const char* path, _FILESPEC* spec)
{
    if (lc::ErrCode err = VMMakeFileSpec(spec, path, VMMakeFileType("G65")); err != lc::kNoErr)
        return err;
    spec->mark = kFileSpecMark;
    return lc::kNoErr;
}

// ---- The catalogue --------------------------------------------------------------------------

// The record-type table that goes with a format word of ours, empty for any other.
std::vector<STORETYPEENTRY> CatalogueOf(std::uint16_t formatWord)
{
    // Zeroed at the start because the default branch reaches FreeStoreDesc without a builder
    // having run.
    STOREDESC desc{};
    lc::ErrCode err = lc::kErrRefused;
    switch (formatWord) {
    case kFormatWordExtended: err = BuildStoreTypeTable(&desc, true); break;
    case kFormatWordPlain: err = BuildStoreTypeTable(&desc, false); break;
    case kOldFormatWordExtended: err = BuildOldStoreTypeTable(&desc, true); break;
    case kOldFormatWordPlain: err = BuildOldStoreTypeTable(&desc, false); break;
    case kOld6FormatWordExtended: err = BuildOldStoreTypeTable5(&desc, true); break;
    case kOld6FormatWordPlain: err = BuildOldStoreTypeTable5(&desc, false); break;
    default: break;
    }
    std::vector<STORETYPEENTRY> table;
    // The entries are copied out before the description that holds them is freed below.
    if (err == lc::kNoErr)
        table.assign(desc.types, desc.types + desc.typeCount);
    FreeStoreDesc(&desc);
    return table;
}

// The digits are a minimum: Hex(0x1F, 4) gives 0x001F, and a wider value is printed in full. Eight
// digits, the most a 32-bit value needs, fit the buffer.
std::string Hex(std::uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// The values go to a C variadic function, so strings must be passed as c_str() and each value must
// match its pattern. Text beyond 255 characters is cut off.
std::string Format(const char* pattern, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

std::int32_t ReadId(const std::uint8_t* record, std::uint16_t size)
{
    // The id is the last four bytes of a record, low byte first: in a record of 20 bytes it starts
    // at byte 16. A size below 4 would point before the record, so FindIdProblems rules that out
    // first.
    return static_cast<std::int32_t>(lc::LoadLE32(record + size - 4));
}

// Appends the id problems of the list's records to *problems.
void CheckIds(HSTORELIST list, const ListSummary& summary, std::vector<std::string>* problems)
{
    // One factor is widened to size_t so the product is not formed in 32 bits. An empty list gives
    // an empty vector and is not read at all.
    std::vector<std::uint8_t> records(std::size_t{summary.recordSize} * summary.count);
    if (!records.empty()) {
        if (lc::ErrCode err = FSReadBytes(list, 0, summary.count, records.data());
            err != lc::kNoErr) {
            // A failed read is reported as a problem of this list, so the caller goes on to check
            // the lists after it.
            problems->push_back(Format("list %d: its records cannot be read: %s", summary.id,
                                       lc::devtools::DescribeCode(err).c_str()));
            return;
        }
    }
    for (std::string& problem : FindIdProblems(summary, records.data()))
        problems->push_back(std::move(problem));
}

std::string RootName(StoreRoot root)
{
    return root == StoreRoot::LastSave ? "last real save" : "intermediate commit";
}

// Writes what the integrity pass found in one state; answers the number of problems.
int PrintPubFindings(const std::string& rootName, const PubCheckFindings& findings,
                     std::ostream& out)
{
    out << rootName << ": page objects: ";
    if (!findings.isPublication) {
        out << "no publication state record, not checked\n";
        // A store that is no publication is a valid case and adds nothing to the count.
        return 0;
    }
    out << findings.summary.objects << (findings.summary.objects == 1 ? " object" : " objects")
        << " in " << findings.summary.objectLists
        << (findings.summary.objectLists == 1 ? " list, " : " lists, ");
    // An error takes the place of the fault count in this line, but faults found before it are
    // still listed below.
    if (findings.error != lc::kNoErr)
        out << "cannot be read to the end: " << lc::devtools::DescribeCode(findings.error) << "\n";
    else if (findings.faults.empty())
        out << "no faults\n";
    else
        out << findings.faults.size() << (findings.faults.size() == 1 ? " fault:" : " faults:")
            << "\n";
    for (const IntegrityFault& fault : findings.faults)
        out << "  " << DescribeIntegrityFault(fault) << "\n";
    // A pass that broke off counts as one problem more: three faults and an error give 4.
    return static_cast<int>(findings.faults.size()) + (findings.error != lc::kNoErr ? 1 : 0);
}

}  // namespace

// The records must lie end to end, list.count of them with list.recordSize bytes each. The check
// works on these bytes alone and needs no open store.
std::vector<std::string> FindIdProblems(const ListSummary& list, const std::uint8_t* records)
{
    std::vector<std::string> problems;
    if (list.recordSize < 4 || !records)
        return problems;
    std::map<std::int32_t, std::uint32_t> firstIndexOf;
    for (std::uint32_t i = 0; i < list.count; ++i) {
        const std::int32_t id = ReadId(records + std::size_t{i} * list.recordSize, list.recordSize);
        // These ids are reported one by one and kept out of the map, so two records with id 0 give
        // two of these problems and no shared-id problem.
        if (id >= -15 && id <= 0) {
            problems.push_back(Format("list %d (type %d): record %u has id %d, which the store "
                                      "never issues",
                                      list.id, list.type, i, id));
            continue;
        }
        // emplace leaves an existing entry as it is, so each repeat is reported against the first
        // holder. Ids 7, 9, 7, 7 give the pairs 0 and 2, and 0 and 3.
        const auto [at, fresh] = firstIndexOf.emplace(id, i);
        if (!fresh) {
            problems.push_back(Format("list %d (type %d): records %u and %u share id %d",
                                      list.id, list.type, at->second, i, id));
        }
    }
    return problems;
}

lc::ErrCode ReadStoreStream(const char* path, std::vector<std::uint8_t>* image)
{
    if (!path || !image)
        return lc::Fail(lc::kErrRefused);
    image->clear();
    _FILESPEC spec;
    if (lc::ErrCode err = MakeSpec(path, &spec); err != lc::kNoErr)
        return err;
    // The smCD functions are called directly, not through the registered table, so the read does
    // not depend on which callbacks are registered.
    if (lc::ErrCode err = smCDOpen(&spec, 0); err != lc::kNoErr)
        return err;
    std::uint32_t length = 0;
    lc::ErrCode err = smCDGetEOF(&spec, &length);
    if (err == lc::kNoErr) {
        image->resize(length);
        // Ends at the full length or at the first failed piece; an empty stream skips the loop and
        // succeeds with an empty image.
        for (std::uint32_t at = 0; at < length && err == lc::kNoErr;) {
            const std::uint32_t piece = std::min(kReadPiece, length - at);
            err = smCDRead(&spec, at, piece, image->data() + at);
            at += piece;
        }
    }
    lc::IgnoreCode(smCDClose(&spec), "opened read-only");
    // A failure part of the way would leave bytes that look like a whole stream, so the caller
    // gets none.
    if (err != lc::kNoErr)
        image->clear();
    return err;
}

lc::ErrCode OpenInspectedStore(const std::vector<std::uint8_t>& image, const char* path,
                               StoreRoot root, InspectedStore* out)
{
    if (!out || !path)
        return lc::Fail(lc::kErrRefused);
    *out = InspectedStore{};
    _FILESPEC spec;
    if (lc::ErrCode err = MakeSpec(path, &spec); err != lc::kNoErr)
        return err;

    // Without callbacks of its own the description lets the file's store be read as it is.
    STOREDESC desc;
    if (lc::ErrCode err = InitStoreDesc(&desc, false, true); err != lc::kNoErr)
        return err;
    desc.convert = nullptr;
    desc.translate = nullptr;
    desc.copy = nullptr;

    // Lives until the function returns, so the previous table comes back on failure as well, and
    // nothing done with the store later reads this image.
    MemoryFileScope file(image);
    // Without our table the open would go through whatever else is registered, so it is not tried.
    lc::ErrCode err = file.IsRegistered() ? lc::kNoErr : lc::Fail(kErrStoreNoCallbacks);
    HSTORE store = 0;
    if (err == lc::kNoErr) {
        // The first open names no state. If it succeeds, root plays no part and hasCheckpoint
        // stays false.
        err = FSOpenStore(&spec, 0, 1, &desc, &store, nullptr);
        // These three codes lead to a second open that names the state: 1 for the last save, 2 for
        // the newest. Only the pending checkpoint says that a second state exists; any other code
        // is passed up.
        if (err == kErrStoreCheckpointPending || err == kErrStoreFileReadOnly ||
            err == kErrStoreFileInUse) {
            out->hasCheckpoint = err == kErrStoreCheckpointPending;
            err = FSOpenStore(&spec, root == StoreRoot::LastSave ? 1 : 2, 1, &desc, &store,
                              nullptr);
        }
    }
    // Both opens use the description, so it is freed only now, on success and failure alike.
    FreeStoreDesc(&desc);
    if (err != lc::kNoErr) {
        // The flag may have been set before the second open failed; a failure leaves *out empty.
        out->hasCheckpoint = false;
        return err;
    }
    out->store = store;
    return lc::kNoErr;
}

void CloseInspectedStore(InspectedStore* store)
{
    // The store is reset after closing, so a second call ends here.
    if (!store || store->store == 0)
        return;
    lc::IgnoreCode(FSCloseStore(store->store, 1), "a copy in memory: nothing to keep");
    *store = InspectedStore{};
}

std::vector<ListSummary> GetListSummaries(const InspectedStore& store)
{
    std::vector<ListSummary> lists;
    // Ids may have gaps, so each one is tried by opening it, and one that does not open is left
    // out. The counter is an int because a 16-bit one could not step past the last id.
    for (int id = 1; id <= kLastListId; ++id) {
        HSTORELIST list = 0;
        if (FSOpenList(store.store, static_cast<std::int16_t>(id), 0, &list) != lc::kNoErr)
            continue;
        lists.push_back({static_cast<std::int16_t>(id), FSGetListType(list),
                         FSGetListElementSize(list), FSGetListElementCount(list)});
        lc::IgnoreCode(FSCloseList(list), "read-only");
    }
    return lists;
}

void PrintLists(const InspectedStore& store, std::ostream& out)
{
    const std::vector<ListSummary> lists = GetListSummaries(store);
    out << "format word " << Hex(FSFileVersion(store.store), 4) << ", root list "
        << FSRootListId(store.store) << ", " << lists.size()
        << (lists.size() == 1 ? " list\n" : " lists\n");
    // The headings follow the column widths of the rows below: 5, 4, 11 and 10 characters, two
    // blanks apart.
    out << " list  type  record size     records\n";
    for (const ListSummary& list : lists)
        out << Format("%5d  %4d  %11u  %10u\n", list.id, list.type, list.recordSize, list.count);
}

lc::ErrCode PrintRecord(const InspectedStore& store, std::int16_t listId, std::int32_t index,
                        std::ostream& out)
{
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store.store, listId, 0, &list); err != lc::kNoErr)
        return err;
    const std::uint16_t size = FSGetListElementSize(list);
    const std::uint32_t count = FSGetListElementCount(list);
    // The negative test comes before the cast, which would turn -1 into 4294967295. With a count
    // of 0 every index is refused.
    if (index < 0 || static_cast<std::uint32_t>(index) >= count) {
        lc::IgnoreCode(FSCloseList(list), "read-only");
        return lc::Fail(kErrStoreNoElement);
    }
    std::vector<std::uint8_t> record(size);
    const lc::ErrCode err = FSReadBytes(list, index, 1, record.data());
    // Fetched while the list is still open, for the heading printed after the close.
    const std::uint8_t type = FSGetListType(list);
    lc::IgnoreCode(FSCloseList(list), "read-only");
    if (err != lc::kNoErr)
        return err;

    // Printing starts only after the read has succeeded, so a failure writes nothing to out. The
    // type is an 8-bit value, which the stream would print as a character without the cast.
    out << "list " << listId << ", record " << index << ": type " << int(type) << ", " << size
        << " bytes\n";
    for (std::size_t line = 0; line < record.size(); line += 16) {
        std::string hex;
        std::string text;
        for (std::size_t i = line; i < line + 16; ++i) {
            if (i < record.size()) {
                hex += Format("%02X ", record[i]);
                text += (record[i] >= 0x20 && record[i] < 0x7F) ? char(record[i]) : '.';
            } else {
                // Three blanks stand for each byte missing from the last line and keep the text
                // column in place: a record of 20 bytes has 4 bytes and 12 such gaps in its second
                // line.
                hex += "   ";
            }
        }
        out << Format("%04zX  ", line) << hex << " " << text << "\n";
    }
    return lc::kNoErr;
}

CheckFindings CheckInspectedStore(const InspectedStore& store)
{
    CheckFindings findings;
    // A damaged store is noted and the checks still go on, so one run shows as much as it can.
    if (FSIsDamaged(store.store))
        findings.problems.push_back("the store fails the library's state check");
    const std::uint16_t formatWord = FSFileVersion(store.store);
    const std::vector<STORETYPEENTRY> catalogue = CatalogueOf(formatWord);
    if (catalogue.empty()) {
        findings.problems.push_back("format word " + Hex(formatWord, 4) +
                                    " is none of ours: record sizes and ids not checked");
        return findings;
    }
    for (const ListSummary& summary : GetListSummaries(store)) {
        // The table starts at kFirstRecordType, so type kFirstRecordType + 3 is held against entry
        // 3. A smaller type wraps to a huge index, and the test below turns it away before the
        // table is used.
        const std::size_t entry = summary.type - std::size_t{kFirstRecordType};
        if (summary.type < kFirstRecordType || entry >= catalogue.size()) {
            findings.problems.push_back(Format("list %d: record type %d is not in the catalogue",
                                               summary.id, summary.type));
            continue;
        }
        // Ids are not looked at after a wrong size, since an id is found by counting back from the
        // end of its record.
        if (summary.recordSize != catalogue[entry].recordSize) {
            findings.problems.push_back(Format(
                "list %d (type %d): records of %u bytes, the catalogue says %u", summary.id,
                summary.type, summary.recordSize, catalogue[entry].recordSize));
            continue;
        }
        // Only types with this flag carry an id in their last four bytes; in others those bytes
        // would be read as false ids.
        if ((catalogue[entry].flags & kTypeHasRecordId) == 0)
            continue;
        HSTORELIST list = 0;
        // GetListSummaries closed every list it described, so the list is opened again for its
        // records.
        if (lc::ErrCode err = FSOpenList(store.store, summary.id, 0, &list); err != lc::kNoErr) {
            findings.problems.push_back(Format("list %d cannot be opened: %s", summary.id,
                                               lc::devtools::DescribeCode(err).c_str()));
            continue;
        }
        CheckIds(list, summary, &findings.problems);
        lc::IgnoreCode(FSCloseList(list), "read-only");
    }
    return findings;
}

PubCheckFindings CheckInspectedPub(const InspectedStore& store)
{
    PubCheckFindings findings;
    // The pass reads the records of the current extended layout; a store of another layout
    // (plain, 6.0, 5.0) has other record sizes and is not read by it.
    if (FSFileVersion(store.store) != kFormatWordExtended)
        return findings;
    PubListIds lists;
    const lc::ErrCode err = GetStoredPubLists(store.store, &lists);
    // This one code is taken to mean that the store holds no publication state record. Any other
    // failure means a publication whose lists cannot be read, and is reported as an error.
    if (err == lc::kErrRefused)
        return findings;
    findings.isPublication = true;
    if (err != lc::kNoErr) {
        findings.error = err;
        return findings;
    }
    // Faults and summary are filled in place, so what was found before an error is kept beside it.
    findings.error = CheckPubIntegrity(store.store, lists, &findings.faults, &findings.summary);
    return findings;
}

std::string DescribeIntegrityFault(const IntegrityFault& fault)
{
    std::string where = Format("list %d", fault.listId);
    // An index or key of -1 means there is none to name. A fault in list 3 with index 2 and key -1
    // reads "list 3, record 2" between the fault's name and its text.
    if (fault.index != -1)
        where += Format(", record %d", fault.index);
    if (fault.key != -1)
        where += Format(", key %d", fault.key);
    return std::string(IntegrityFaultName(fault.kind)) + ": " + where + ": " + fault.text;
}

int CheckStoreFile(const char* path, std::ostream& out)
{
    std::vector<std::uint8_t> image;
    if (lc::ErrCode err = ReadStoreStream(path, &image); err != lc::kNoErr) {
        out << "cannot read the store stream: " << lc::devtools::DescribeCode(err) << "\n";
        // An unreadable stream counts as one problem, so an answer of 0 always means that the
        // checks ran and found nothing.
        return 1;
    }
    out << "store stream: " << image.size() << " bytes\n";

    int problems = 0;
    bool hasCheckpoint = false;
    // The last save must come first: opening it is what shows whether there is an intermediate
    // commit to check.
    for (const StoreRoot root : {StoreRoot::LastSave, StoreRoot::Newest}) {
        if (root == StoreRoot::Newest && !hasCheckpoint) {
            out << "intermediate commit: none\n";
            break;
        }
        InspectedStore store;
        if (lc::ErrCode err = OpenInspectedStore(image, path, root, &store); err != lc::kNoErr) {
            out << RootName(root) << ": " << lc::devtools::DescribeCode(err) << "\n";
            ++problems;
            // Without the last save hasCheckpoint is not known, so the loop stops instead of
            // trying the other state.
            break;
        }
        hasCheckpoint = store.hasCheckpoint;
        const CheckFindings findings = CheckInspectedStore(store);
        out << RootName(root) << ": structure and checksums ok, "
            << GetListSummaries(store).size() << " lists, "
            << (findings.problems.empty() ? "records ok" : "problems:") << "\n";
        for (const std::string& problem : findings.problems)
            out << "  " << problem << "\n";
        problems += static_cast<int>(findings.problems.size());
        problems += PrintPubFindings(RootName(root), CheckInspectedPub(store), out);
        // Each state is closed before the next is opened from the same image.
        CloseInspectedStore(&store);
    }
    out << (problems == 0 ? std::string("no problems found")
                          : Format("%d problem%s found", problems, problems == 1 ? "" : "s"))
        << "\n";
    return problems;
}
