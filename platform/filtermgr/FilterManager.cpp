/*
 * Keeps a single open manager and, in tables of 32-bit handles, the transfers and filter
 * selections made under it. Set-up calls fill the manager with options, component lists, handlers,
 * file types and converters until registration is finished. An import then goes from FmImportFile
 * to the program's registered handler, which can run FmRunTextImport to have the source decoded
 * and handed over token by token. An export goes the other way: the program's producer fills a
 * token sink between a begin and an end call, and the file is written after that. Calls that take
 * a manager or transfer handle look it up first, so work on a closed manager is refused.
 */
#include "platform/filtermgr/FilterManager.h"

#include "platform/base/CodePage.h"
#include "platform/base/DurableWrite.h"
#include "platform/base/HandleSeeds.h"
#include "platform/base/HandleTable.h"
#include "platform/filtermgr/TaggedText.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace lc::filtermgr {

namespace {

// The largest source a text filter reads: bigger files are refused, not read into memory.
constexpr std::uint64_t kMaxSourceBytes = 256ull << 20;
// How much of a file its kind is read from.
constexpr std::size_t kKindHeadBytes = 4096;
// The room for a name in the block of FmListEntries: up to 287 bytes of name and the NUL that ends
// it.
constexpr std::size_t kNameEntryBytes = 288;

// The state behind an open handle. The filters are filled in by FmOpen and not changed afterwards,
// so an id found once stays valid and pointers into the vector hold while the manager lives.
// Handlers and converters are searched in registration order, which makes the first match win.
struct Manager {
    std::uint32_t version = 0;
    std::string settingsFile;
    InfoProc info = nullptr;
    // Numbers and texts are kept apart, so one option id can hold a value in both maps; setting
    // one does not clear the other.
    std::map<std::uint16_t, std::uint32_t> options;
    std::map<std::uint16_t, std::string> textOptions;
    std::map<std::uint16_t, std::vector<Component>> lists;
    std::vector<std::string> folders;
    std::vector<RegisteredHandler> handlers;
    std::vector<RegisteredFileType> fileTypes;
    std::vector<FilterEntry> filters;
    struct Converter {
        std::uint16_t mode;
        // Raw bytes for the file type modes, which may include NULs; they are compared at their
        // full length of 4.
        std::string key;   // the file type's 4-byte code or the filter's name
        DataConverter entry;
    };
    std::vector<Converter> converters;
    // Once set, handlers, file types and converters are refused. Options, component lists and
    // filter folders can still be changed.
    bool finished = false;
};

// One import or export under way. It names its manager by handle, not by pointer, so a transfer
// that outlives the manager is noticed by FindTransfer and no stale pointer is followed.
struct Transfer {
    HFILTERMGR fm = 0;
    std::uint32_t direction = 0;
    // 0 means no filter was chosen: an import then judges by the content, and an export writes
    // UTF-8 plain text.
    std::uint16_t filter = 0;
    std::uint16_t filterFlags = 0;
    std::uint8_t bytes16 = 0;
    std::uint8_t bytes18 = 0;
    std::string sourcePath;
    std::string sourceMemory;
    // Decides which source FmRunTextImport reads. A separate flag is needed because an empty
    // memory source must be reported as empty, not replaced by the file.
    bool memorySource = false;
    std::map<std::uint16_t, std::string> texts;
};

// A snapshot of filter ids in registry order, taken by FmChooseFilters. The entries themselves are
// looked up again by id when they are listed.
struct Selection {
    HFILTERMGR fm = 0;
    std::vector<std::uint16_t> ids;
};

// The tables are statics inside functions, so each is built at its first use and does not depend
// on the order in which other files' globals are initialised.
HandleTable<Manager>& Managers()
{
    static HandleTable<Manager> table(kFilterMgrSeed);
    return table;
}
HandleTable<Transfer>& Transfers()
{
    static HandleTable<Transfer> table(kFilterTransferSeed);
    return table;
}
HandleTable<Selection>& Selections()
{
    static HandleTable<Selection> table(kFilterSelectionSeed);
    return table;
}
// The handle of the one open manager, 0 for none. It is returned by reference because FmOpen and
// FmClose write it.
HFILTERMGR& OpenManager()
{
    static HFILTERMGR open = 0;
    return open;
}

lc::ErrCode FindManager(HFILTERMGR fm, Manager** out)
{
    *out = nullptr;
    // Comparing with the open handle before the table lookup means that 0 or a handle from an
    // earlier open is refused here.
    if (fm == 0 || fm != OpenManager())
        return Fail(kErrBadHandle);
    return Managers().Find(fm, out);
}

// Resolves a transfer and also checks that its manager is still the open one. On failure *out is
// not left pointing at a transfer whose manager has gone.
lc::ErrCode FindTransfer(HTRANSFER transfer, Transfer** out, Manager** manager = nullptr)
{
    if (lc::ErrCode err = Transfers().Find(transfer, out); err != kNoErr)
        return err;
    Manager* m = nullptr;
    if (lc::ErrCode err = FindManager((*out)->fm, &m); err != kNoErr) {
        *out = nullptr;
        return err;
    }
    if (manager)
        *manager = m;
    return kNoErr;
}

// Builds eight entries from four rows, an import and an export filter for each. The export id is
// the import id plus 100, so CP949 text is 2 for import and 102 for export, and id % 100 gives the
// row back. EncodingOfFilter and the tests for the tagged filter rely on this, so a new id must
// stay below 100 and its export twin must keep the offset.
std::vector<FilterEntry> OwnFilters()
{
    std::vector<FilterEntry> filters;
    const struct {
        std::uint16_t id;
        const char* name;
        const char* second;
        const char* third;
    } own[] = {
        {kFilterTextUtf8, "Plain text (UTF-8)", "TXT", "Plain text in UTF-8, line ends as paragraphs"},
        {kFilterTextCp949, "Plain text (CP949)", "TXT", "Plain text in code page 949, line ends as paragraphs"},
        {kFilterTextAscii, "Plain text (ASCII)", "TXT", "Plain text in ASCII, line ends as paragraphs"},
        {kFilterTagged, kTaggedFilterName, "TAG", "Tagged text: the story's text with its formatting"},
    };
    for (const auto& f : own)
        for (const std::uint32_t direction : {kFmImport, kFmExport}) {
            FilterEntry entry;
            entry.id = static_cast<std::uint16_t>(f.id + (direction == kFmExport ? 100 : 0));
            entry.name = f.name;
            entry.second = f.second;
            entry.third = f.third;
            // The low 16 bits hold the direction and the high 16 bits the kind, the same layout as
            // the selectors passed to FmChooseFilters.
            entry.selector = kKindText | direction;
            entry.kindByte = 1;
            filters.push_back(std::move(entry));
        }
    return filters;
}

const FilterEntry* FilterById(const Manager& m, std::uint16_t id)
{
    for (const FilterEntry& f : m.filters)
        if (f.id == id)
            return &f;
    return nullptr;
}

// The direction must be equal, while the kind needs just one bit in common, and a kind of 0
// accepts any. So selector 1 takes the import filters of every kind, and 0x10002 takes export
// filters that have kind bit 0x10000.
bool Selects(std::uint32_t selector, const FilterEntry& f)
{
    const std::uint32_t direction = selector & 0xFFFF;
    const std::uint32_t kind = selector & 0xFFFF0000;
    return (f.selector & 0xFFFF) == direction && (kind == 0 || (f.selector & kind) != 0);
}

// The whole file, or the code why not.
lc::ErrCode ReadSource(const std::string& path, std::uint64_t limit, std::string* out)
{
    struct stat info {};
    // A folder, pipe or device is refused before it is opened, since its size would say nothing
    // about what can be read from it and a pipe could block.
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return Fail(kErrSourceUnreadable);
    // The test is on the file's size, not on `limit`: a file over 256 MiB is refused even when
    // just its first 4096 bytes are wanted. A file of exactly that size passes.
    if (static_cast<std::uint64_t>(info.st_size) > kMaxSourceBytes)
        return Fail(kErrSourceUnreadable);
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return Fail(kErrSourceUnreadable);
    out->clear();
    // A limit at or above the file's size reads to the end. A smaller one reads a head: with a
    // limit of 4096, a file of 10000 bytes gives its first 4096. The second resize drops the
    // padding if fewer bytes arrive than asked for.
    if (limit >= static_cast<std::uint64_t>(info.st_size)) {
        out->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } else {
        out->resize(limit);
        file.read(out->data(), static_cast<std::streamsize>(limit));
        out->resize(static_cast<std::size_t>(file.gcount()));
    }
    if (file.bad())
        return Fail(kErrSourceUnreadable);
    // Tested on the bytes read, not on the size from stat, so callers can count on at least one
    // byte after success.
    if (out->empty())
        return Fail(kErrSourceEmpty);
    return kNoErr;
}

// Works for import and export ids alike, as 2 and 102 both leave 2. The tagged filter would fall
// to UTF-8 here, but both callers deal with it before they ask.
TextEncoding EncodingOfFilter(std::uint16_t id)
{
    switch (id % 100) {
    case kFilterTextCp949: return TextEncoding::Cp949;
    case kFilterTextAscii: return TextEncoding::Ascii;
    default: return TextEncoding::Utf8;
    }
}

// Reads entries until one that starts with a zero byte. The seven bytes 'S', 'a', 'b', 0, '1', 0,
// 0 give one component of kind 'S', name "ab" and version "1", and the last zero ends the list.
// Bytes after the end mark are ignored. Data that runs out without the mark is refused and *out
// emptied, so a list cut short is not taken for a whole one.
lc::ErrCode ParseComponents(const char* data, std::uint32_t size, std::vector<Component>* out)
{
    out->clear();
    std::size_t at = 0;
    // Takes the NUL-ended string at `at` and steps past its NUL. The search is bounded by the
    // data's end, and the caller must make sure that `at` is below `size` first.
    const auto text = [&](std::string* field) {
        const void* end = std::memchr(data + at, 0, size - at);
        if (!end)
            return false;
        const auto length = static_cast<std::size_t>(static_cast<const char*>(end) - (data + at));
        field->assign(data + at, length);
        at += length + 1;
        return true;
    };
    while (at < size) {
        if (data[at] == 0)
            return kNoErr;
        Component c;
        c.kind = data[at++];
        if (at >= size || !text(&c.name) || at >= size || !text(&c.version)) {
            out->clear();
            return Fail(kErrRefused);
        }
        out->push_back(std::move(c));
    }
    out->clear();
    return Fail(kErrRefused);
}

}  // namespace

// ---- Set-up -------------------------------------------------------------------------------

lc::ErrCode FmOpen(std::uint32_t version, std::uint32_t, std::uint32_t, const char* settingsFile,
                   InfoProc info, HFILTERMGR* out)
{
    if (!out)
        return Fail(kErrRefused);
    *out = 0;
    // A second open is refused before anything is built, so the manager already open keeps its
    // state.
    if (OpenManager() != 0)
        return Fail(kErrAlreadyOpen);
    auto m = std::make_unique<Manager>();
    m->version = version;
    m->settingsFile = settingsFile ? settingsFile : "";
    m->info = info;
    m->filters = OwnFilters();
    const HFILTERMGR id = Managers().Add(std::move(m));
    if (id == 0)
        return Fail(kErrNoMemory);
    // Set after the table has accepted the manager; a failed open therefore leaves no handle
    // behind and can be tried again.
    OpenManager() = id;
    *out = id;
    return kNoErr;
}

// Transfers and selections stay in their tables; they are not released here. FmEndTransfer and
// FmReleaseSelection do not look the manager up, so they can still be called after the close.
lc::ErrCode FmClose(HFILTERMGR fm)
{
    Manager* m = nullptr;
    if (lc::ErrCode err = FindManager(fm, &m); err != kNoErr)
        return err;
    lc::IgnoreCode(Managers().Remove(fm), "found just above");
    OpenManager() = 0;
    return kNoErr;
}

lc::ErrCode FmSetOption(HFILTERMGR fm, std::uint16_t option, std::uint32_t value, const char* text)
{
    Manager* m = nullptr;
    if (lc::ErrCode err = FindManager(fm, &m); err != kNoErr)
        return err;
    if (text)
        m->textOptions[option] = text;
    else
        m->options[option] = value;
    return kNoErr;
}

// Either pointer may be null to skip that half. When both are given, the option must hold both a
// text and a number, or the call is refused.
lc::ErrCode FmGetOption(HFILTERMGR fm, std::uint16_t option, std::uint32_t* value,
                        std::string* text)
{
    Manager* m = nullptr;
    if (lc::ErrCode err = FindManager(fm, &m); err != kNoErr)
        return err;
    if (text) {
        const auto it = m->textOptions.find(option);
        if (it == m->textOptions.end())
            return Fail(kErrRefused);
        *text = it->second;
    }
    if (value) {
        const auto it = m->options.find(option);
        if (it == m->options.end())
            return Fail(kErrRefused);
        *value = it->second;
    }
    return kNoErr;
}

lc::ErrCode FmLoadComponentList(HFILTERMGR fm, std::uint16_t list, const void* data,
                                std::uint32_t size, std::uint16_t* count)
{
    Manager* m = nullptr;
    if (lc::ErrCode err = FindManager(fm, &m); err != kNoErr)
        return err;
    if (!data || size == 0)
        return Fail(kErrRefused);
    // Parsed into a local list first, so that a refused list leaves the one loaded earlier under
    // the same id in place.
    std::vector<Component> components;
    if (lc::ErrCode err = ParseComponents(static_cast<const char*>(data), size, &components);
        err != kNoErr)
        return err;
    // Counted before the move below, which takes the entries out of `components`.
    if (count)
        *count = static_cast<std::uint16_t>(components.size());
    m->lists[list] = std::move(components);
    return kNoErr;
}

lc::ErrCode FmLoadComponentListFile(HFILTERMGR fm, std::uint16_t list, const char* path,
                                    std::uint16_t* count)
{
    std::string data;
    // At most the first 1 MiB is read. A list whose end mark lies beyond that is refused by the
    // parser as not ended.
    if (lc::ErrCode err = ReadSource(path ? path : "", 1 << 20, &data); err != kNoErr)
        return err;
    return FmLoadComponentList(fm, list, data.data(), static_cast<std::uint32_t>(data.size()),
                               count);
}

// Null stands both for a bad handle and for a list not loaded. The pointer leads into the manager:
// loading another list leaves it valid, loading this one again changes what it shows, and it must
// not be kept past FmClose.
const std::vector<Component>* FmComponents(HFILTERMGR fm, std::uint16_t list)
{
    Manager* m = nullptr;
    if (FindManager(fm, &m) != kNoErr)
        return nullptr;
    const auto it = m->lists.find(list);
    return it == m->lists.end() ? nullptr : &it->second;
}

lc::ErrCode FmAddFilterFolder(HFILTERMGR fm, const char* folder)
{
    Manager* m = nullptr;
    if (lc::ErrCode err = FindManager(fm, &m); err != kNoErr)
        return err;
    if (!folder || !*folder)
        return Fail(kErrRefused);
    m->folders.emplace_back(folder);
    return kNoErr;
}

// The direction must be exactly import or export, not both in one value, so a handler for both is
// registered twice. Repeats of a kind and direction are stored, but FmImportFile calls the first.
lc::ErrCode FmRegisterDataHandler(HFILTERMGR fm, std::uint32_t kind, std::uint32_t direction,
                                  std::uint32_t handlerId, DataHandler entry)
{
    Manager* m = nullptr;
    if (lc::ErrCode err = FindManager(fm, &m); err != kNoErr)
        return err;
    if (!entry || (direction != kFmImport && direction != kFmExport) || m->finished)
        return Fail(kErrRefused);
    m->handlers.push_back(RegisteredHandler{kind, direction, handlerId, entry});
    return kNoErr;
}

lc::ErrCode FmRegisterFileType(HFILTERMGR fm, const FileTypeRegistration& type)
{
    Manager* m = nullptr;
    if (lc::ErrCode err = FindManager(fm, &m); err != kNoErr)
        return err;
    // The extension must have 1 to 5 bytes. The display name must be given but may be empty, and
    // may have up to 64 bytes.
    if (!type.extension || !*type.extension || std::strlen(type.extension) > 5 ||
        !type.displayName || std::strlen(type.displayName) > 64 || !type.entry || m->finished)
        return Fail(kErrRefused);
    // Both names are copied into strings, so the caller's buffers need not outlive the call.
    m->fileTypes.push_back(RegisteredFileType{type.handlerKind, type.extension, type.displayName,
                                              type.flags, type.entry, type.handlerId,
                                              type.type});
    return kNoErr;
}

lc::ErrCode FmFinishRegistration(HFILTERMGR fm)
{
    Manager* m = nullptr;
    if (lc::ErrCode err = FindManager(fm, &m); err != kNoErr)
        return err;
    m->finished = true;
    return kNoErr;
}

lc::ErrCode FmRegisteredHandlers(HFILTERMGR fm, std::vector<RegisteredHandler>* out)
{
    Manager* m = nullptr;
    if (lc::ErrCode err = FindManager(fm, &m); err != kNoErr)
        return err;
    *out = m->handlers;
    return kNoErr;
}

lc::ErrCode FmRegisteredFileTypes(HFILTERMGR fm, std::vector<RegisteredFileType>* out)
{
    Manager* m = nullptr;
    if (lc::ErrCode err = FindManager(fm, &m); err != kNoErr)
        return err;
    *out = m->fileTypes;
    return kNoErr;
}

// ---- Filters ------------------------------------------------------------------------------

lc::ErrCode FmChooseFilters(HFILTERMGR fm, std::uint32_t selector, HSELECTION* out)
{
    Manager* m = nullptr;
    if (lc::ErrCode err = FindManager(fm, &m); err != kNoErr)
        return err;
    auto s = std::make_unique<Selection>();
    s->fm = fm;
    for (const FilterEntry& f : m->filters)
        if (Selects(selector, f))
            s->ids.push_back(f.id);
    *out = Selections().Add(std::move(s));
    return *out != 0 ? kNoErr : Fail(kErrNoMemory);
}

lc::ErrCode FmReleaseSelection(HSELECTION selection)
{
    return Selections().Remove(selection);
}

// The block has a 4-byte head and then entries of fixed size. Four filters take 4 + 4 * 288 = 1156
// bytes as kListNames and 4 + 4 * 290 = 1164 bytes in the other list kinds, where a 2-byte id
// precedes each name. `limit` caps the number of entries, not the bytes.
lc::ErrCode FmListEntries(HFILTERMGR fm, std::uint16_t listKind, HSELECTION selection,
                          AllocProc alloc, std::uint16_t limit, void** block)
{
    Manager* m = nullptr;
    if (lc::ErrCode err = FindManager(fm, &m); err != kNoErr)
        return err;
    Selection* s = nullptr;
    if (lc::ErrCode err = Selections().Find(selection, &s); err != kNoErr)
        return err;
    // The ids are looked up in this manager's filters below, so a selection made under another
    // manager cannot be used.
    if (!alloc || !block || s->fm != fm)
        return Fail(kErrRefused);
    const std::size_t count = std::min<std::size_t>(s->ids.size(), limit);
    const std::size_t entrySize = listKind == kListNames ? kNameEntryBytes : 2 + kNameEntryBytes;
    const auto bytes = static_cast<std::uint32_t>(4 + count * entrySize);
    *block = nullptr;
    if (lc::ErrCode err = alloc(1, 0, bytes, block); err != kNoErr)
        return err;
    auto* out = static_cast<std::uint8_t*>(*block);
    // The zeroes also end the names: the copies below bring no NUL and stop at 287 bytes, which
    // leaves at least one zero behind each.
    std::memset(out, 0, bytes);
    const auto count16 = static_cast<std::uint16_t>(count);
    const auto size16 = static_cast<std::uint16_t>(entrySize);
    // Numbers are copied as bytes, in the machine's own byte order, so no alignment of the block
    // or its entries is assumed.
    std::memcpy(out, &count16, 2);
    std::memcpy(out + 2, &size16, 2);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* entry = out + 4 + i * entrySize;
        // Found without fail, because the ids were taken from this same list and it does not
        // change after FmOpen.
        const FilterEntry* f = FilterById(*m, s->ids[i]);
        if (listKind != kListNames) {
            std::memcpy(entry, &f->id, 2);
            entry += 2;
        }
        std::memcpy(entry, f->name.data(), std::min(f->name.size(), kNameEntryBytes - 1));
    }
    return kNoErr;
}

lc::ErrCode FmFilterIdOfName(HFILTERMGR fm, std::uint16_t, const char* name, std::uint16_t* id)
{
    FilterEntry entry;
    if (lc::ErrCode err = FmFilterEntryByName(fm, name, &entry); err != kNoErr)
        return err;
    *id = entry.id;
    return kNoErr;
}

// The match is exact apart from leading blanks, so trailing blanks or another case do not match.
// An import filter and its export twin share a name and the import entry comes first: "Leafcraft
// Tagged Text" gives id 4, not 104. For an export entry, look it up by id with FmFilterEntry.
lc::ErrCode FmFilterEntryByName(HFILTERMGR fm, const char* name, FilterEntry* out)
{
    Manager* m = nullptr;
    if (lc::ErrCode err = FindManager(fm, &m); err != kNoErr)
        return err;
    if (!name)
        return Fail(kErrRefused);
    while (*name == ' ')
        ++name;
    for (const FilterEntry& f : m->filters)
        if (f.name == name) {
            *out = f;
            return kNoErr;
        }
    return Fail(kErrUnknownFilter);
}

lc::ErrCode FmFilterEntry(HFILTERMGR fm, std::uint16_t id, FilterEntry* out)
{
    Manager* m = nullptr;
    if (lc::ErrCode err = FindManager(fm, &m); err != kNoErr)
        return err;
    const FilterEntry* f = FilterById(*m, id);
    if (!f)
        return Fail(kErrUnknownFilter);
    *out = *f;
    return kNoErr;
}

lc::ErrCode FmChooseOneFilter(HFILTERMGR fm, HSELECTION selection, std::uint16_t* id)
{
    Manager* m = nullptr;
    if (lc::ErrCode err = FindManager(fm, &m); err != kNoErr)
        return err;
    Selection* s = nullptr;
    if (lc::ErrCode err = Selections().Find(selection, &s); err != kNoErr)
        return err;
    if (s->ids.empty())
        return Fail(kErrNoFilterChosen);
    *id = s->ids.front();
    return kNoErr;
}

// `limit` counts the ending NUL. A limit of 10 gives "Filter ma" and the NUL, and a limit of 1
// gives an empty string; a cut line is not an error.
lc::ErrCode FmInfoLine(HFILTERMGR fm, char* buffer, std::uint16_t limit)
{
    Manager* m = nullptr;
    if (lc::ErrCode err = FindManager(fm, &m); err != kNoErr)
        return err;
    if (!buffer || limit == 0)
        return Fail(kErrRefused);
    const std::string line = "Filter manager 2.2, " + std::to_string(m->filters.size()) +
                             " filters, " + std::to_string(m->handlers.size()) +
                             " data handlers, " + std::to_string(m->fileTypes.size()) +
                             " file types";
    const std::size_t n = std::min<std::size_t>(line.size(), limit - 1u);
    std::memcpy(buffer, line.data(), n);
    buffer[n] = '\0';
    return kNoErr;
}

// Returns string literals, so the result is not null and must not be freed. A code without a text
// of its own, such as kErrRefused, gives "error".
const char* FmCodeText(lc::ErrCode code)
{
    switch (code) {
    case kNoErr: return "no error";
    case kErrNoFilter:
    case kErrNoFilterChosen: return "no filter can read this file";
    case kErrSourceEmpty: return "the file is empty";
    case kErrSourceUnreadable: return "the file cannot be read";
    case kErrNoDataHandler: return "no data handler for this kind of file";
    case kErrUnknownFilter: return "no such filter";
    case kErrAlreadyOpen: return "the filter manager is open already";
    case kErrTargetUnwritable: return "the file cannot be written";
    default: return "error";
    }
}

// ---- Stored data --------------------------------------------------------------------------

namespace {

// The kind a converter serves: a file type's 4-byte code, or a filter's name.
bool ConverterKey(std::uint16_t mode, const void* key, std::string* out)
{
    if (!key)
        return false;
    if (mode == kConvertByFileType || mode == kImportByFileType) {
        const auto* type = static_cast<const FileTypeCode*>(key);
        out->assign(reinterpret_cast<const char*>(type->code), sizeof type->code);
        return true;
    }
    if (mode == kConvertByFilter) {
        *out = static_cast<const char*>(key);
        return !out->empty();
    }
    return false;
}

}  // namespace

HFILTERMGR FmOpenedManager()
{
    return OpenManager();
}

lc::ErrCode FmRegisterDataConverter(HFILTERMGR fm, std::uint16_t mode, const void* key,
                                    DataConverter entry)
{
    Manager* m = nullptr;
    if (lc::ErrCode err = FindManager(fm, &m); err != kNoErr)
        return err;
    std::string kind;
    if (!entry || m->finished || !ConverterKey(mode, key, &kind))
        return Fail(kErrRefused);
    m->converters.push_back(Manager::Converter{mode, std::move(kind), entry});
    return kNoErr;
}

// Finds the converter by mode and key together, so kImportByFileType and kConvertByFileType can
// have different converters for the same code.
lc::ErrCode FmConvertData(HFILTERMGR fm, std::uint16_t mode, const void* key,
                          const std::uint8_t* data, std::uint32_t size,
                          std::vector<std::uint8_t>* out)
{
    if (!out || (!data && size != 0))
        return Fail(kErrRefused);
    // Cleared before the lookups, so that a failure there does not leave an earlier call's result
    // to be taken for this one's.
    out->clear();
    Manager* m = nullptr;
    if (lc::ErrCode err = FindManager(fm, &m); err != kNoErr)
        return err;
    std::string kind;
    if (!ConverterKey(mode, key, &kind))
        return Fail(kErrRefused);
    for (const Manager::Converter& c : m->converters) {
        if (c.mode != mode || c.key != kind)
            continue;
        // The first match settles the result: if it fails, later converters of the same kind are
        // not tried, and whatever it had written is dropped.
        const lc::ErrCode err = c.entry(data, size, out);
        if (err != kNoErr)
            out->clear();
        return err;
    }
    return Fail(kErrNoDataHandler);
}

// ---- Transfers ----------------------------------------------------------------------------

lc::ErrCode FmBeginTransfer(HFILTERMGR fm, std::uint32_t direction, HTRANSFER* out)
{
    Manager* m = nullptr;
    if (lc::ErrCode err = FindManager(fm, &m); err != kNoErr)
        return err;
    if (!out || (direction != kFmImport && direction != kFmExport))
        return Fail(kErrRefused);
    auto t = std::make_unique<Transfer>();
    t->fm = fm;
    t->direction = direction;
    *out = Transfers().Add(std::move(t));
    return *out != 0 ? kNoErr : Fail(kErrNoMemory);
}

lc::ErrCode FmEndTransfer(HTRANSFER transfer)
{
    return Transfers().Remove(transfer);
}

lc::ErrCode FmSetTransferFilter(HTRANSFER transfer, std::uint16_t, std::uint16_t id,
                                std::uint16_t flags)
{
    Transfer* t = nullptr;
    Manager* m = nullptr;
    if (lc::ErrCode err = FindTransfer(transfer, &t, &m); err != kNoErr)
        return err;
    // Id 0 names no filter, so it is refused here, and a choice once made can be replaced but not
    // taken back.
    if (!FilterById(*m, id))
        return Fail(kErrUnknownFilter);
    t->filter = id;
    t->filterFlags = flags;
    return kNoErr;
}

lc::ErrCode FmSetTransferQuiet(HTRANSFER transfer, bool quiet)
{
    Transfer* t = nullptr;
    if (lc::ErrCode err = FindTransfer(transfer, &t); err != kNoErr)
        return err;
    // Bit 0 is set or cleared and the other seven bits are kept: 6 becomes 7 when quiet is turned
    // on.
    t->bytes16 = static_cast<std::uint8_t>((t->bytes16 & ~1u) | (quiet ? 1u : 0u));
    t->bytes18 = static_cast<std::uint8_t>((t->bytes18 & ~1u) | (quiet ? 1u : 0u));
    return kNoErr;
}

// Judges by the first 4096 bytes of the content, not by the file's extension.
lc::ErrCode FmFileAttribute(HFILTERMGR fm, const char* path, std::uint16_t attr,
                            std::uint32_t* value)
{
    Manager* m = nullptr;
    if (lc::ErrCode err = FindManager(fm, &m); err != kNoErr)
        return err;
    if (attr != kAttrDataKind || !value)
        return Fail(kErrRefused);
    std::string head;
    if (lc::ErrCode err = ReadSource(path ? path : "", kKindHeadBytes, &head); err != kNoErr)
        return err;
    *value = KindOfContent(head);
    return kNoErr;
}

// Refused until a value has been recorded. kAttrSourceName appears once FmRunTextImport has
// settled on a filter.
lc::ErrCode FmTransferText(HTRANSFER transfer, std::uint16_t attr, std::string* out)
{
    Transfer* t = nullptr;
    if (lc::ErrCode err = FindTransfer(transfer, &t); err != kNoErr)
        return err;
    const auto it = t->texts.find(attr);
    if (it == t->texts.end())
        return Fail(kErrRefused);
    *out = it->second;
    return kNoErr;
}

lc::ErrCode FmSetSourceFile(HTRANSFER transfer, const char* path)
{
    Transfer* t = nullptr;
    if (lc::ErrCode err = FindTransfer(transfer, &t); err != kNoErr)
        return err;
    // Used by FmRunTextImport when its own path is null. Setting a file also turns an earlier
    // memory source off.
    t->sourcePath = path ? path : "";
    t->memorySource = false;
    return kNoErr;
}

lc::ErrCode FmSetSourceMemory(HTRANSFER transfer, const void* data, std::uint32_t size)
{
    Transfer* t = nullptr;
    if (lc::ErrCode err = FindTransfer(transfer, &t); err != kNoErr)
        return err;
    if (!data && size != 0)
        return Fail(kErrRefused);
    // From here on the memory source wins over any path given to FmRunTextImport. A size of 0 is
    // accepted now and reported as kErrSourceEmpty when the import runs.
    t->sourceMemory.assign(static_cast<const char*>(data), size);
    t->memorySource = true;
    return kNoErr;
}

// Chooses the handler and leaves the reading to it. A chosen filter settles the kind without
// opening the file; otherwise the content does. The handler's code is returned unchanged, and
// neither the transfer nor the manager is touched after it returns.
lc::ErrCode FmImportFile(HFILTERMGR fm, HTRANSFER transfer, const char* path, void* client,
                         std::uint32_t)
{
    Transfer* t = nullptr;
    Manager* m = nullptr;
    if (lc::ErrCode err = FindTransfer(transfer, &t, &m); err != kNoErr)
        return err;
    if (t->fm != fm || t->direction != kFmImport)
        return Fail(kErrRefused);
    std::uint32_t kind = kKindUnknown;
    if (t->filter != 0) {
        // The lookup cannot fail, since FmSetTransferFilter accepted the id and the filters do not
        // change after FmOpen.
        kind = FilterById(*m, t->filter)->selector & 0xFFFF0000;
    } else if (lc::ErrCode err = FmFileAttribute(fm, path, kAttrDataKind, &kind); err != kNoErr) {
        return err;
    }
    if (kind == kKindUnknown)
        return Fail(kErrNoFilter);
    for (const RegisteredHandler& h : m->handlers)
        if (h.kind == kind && h.direction == kFmImport)
            return h.entry(transfer, path, h.id, client);
    return Fail(kErrNoDataHandler);
}

// Settles the source, then the filter, then decodes the whole source before the first token goes
// out. Malformed input thus fails without `proc` having been called, while a code from `proc`
// stops the run after the tokens already delivered.
lc::ErrCode FmRunTextImport(HTRANSFER transfer, const char* path, std::uint32_t, void* state,
                            TokenProc proc)
{
    Transfer* t = nullptr;
    Manager* m = nullptr;
    if (lc::ErrCode err = FindTransfer(transfer, &t, &m); err != kNoErr)
        return err;
    if (!proc)
        return Fail(kErrRefused);
    std::string bytes;
    if (t->memorySource) {
        bytes = t->sourceMemory;
        if (bytes.empty())
            return Fail(kErrSourceEmpty);
    } else if (lc::ErrCode err = ReadSource(path ? path : t->sourcePath, kMaxSourceBytes, &bytes);
               err != kNoErr) {
        return err;
    }
    // Files without a chosen filter must look like text, judged by the same 4096 bytes that
    // FmFileAttribute reads. A chosen filter skips this test, and so does a memory source, which
    // is always read as text.
    if (!t->memorySource && t->filter == 0 && KindOfContent(std::string_view(bytes).substr(
                                                  0, kKindHeadBytes)) != kKindText)
        return Fail(kErrNoFilter);
    // A chosen filter decides alone, so tagged text read with a plain text filter comes through
    // with its tags as text. The content is looked at when nothing was chosen.
    if (t->filter != 0 ? t->filter % 100 == kFilterTagged : IsTaggedText(bytes)) {
        // Recorded before parsing, so `proc` can already ask for it through FmTransferText, and it
        // stays set if the run fails.
        t->texts[kAttrSourceName] = kTaggedFilterName;
        std::vector<TaggedToken> tokens;
        if (lc::ErrCode err = ParseTaggedText(bytes, GetSystemCodePage(), &tokens); err != kNoErr)
            return err;
        bytes.clear();
        for (const TaggedToken& tagged : tokens) {
            FmToken token;
            token.code = tagged.code;
            token.value = tagged.value;
            // The payload belongs to `tokens`, which lasts until this run returns; a callback that
            // keeps the bytes must copy them.
            token.data = reinterpret_cast<const std::uint8_t*>(tagged.payload.data());
            token.size = static_cast<std::uint32_t>(tagged.payload.size());
            if (lc::ErrCode err = proc(state, token); err != kNoErr)
                return err;
        }
        return kNoErr;
    }
    const TextEncoding encoding =
        t->filter != 0 ? EncodingOfFilter(t->filter) : GuessTextEncoding(bytes);
    // The guessed encoding is turned into an import filter id for its name alone. The choice is
    // not stored in the transfer, so a later run guesses again.
    const std::uint16_t filter = t->filter != 0 ? t->filter
                                 : encoding == TextEncoding::Utf8  ? kFilterTextUtf8
                                 : encoding == TextEncoding::Cp949 ? kFilterTextCp949
                                                                   : kFilterTextAscii;
    t->texts[kAttrSourceName] = FilterById(*m, filter)->name;
    std::vector<TextPiece> pieces;
    if (lc::ErrCode err = DecodePlainText(bytes, encoding, GetSystemCodePage(), &pieces);
        err != kNoErr)
        return err;
    bytes.clear();
    for (const TextPiece& piece : pieces) {
        // A piece can give a text token, a paragraph end, both or neither; an empty paragraph
        // gives just its end.
        if (!piece.text.empty()) {
            FmToken token;
            token.code = kTokenText;
            // The value is one more than the byte count: "abc" goes out with value 4 and size 3.
            // FmExportData uses the same rule in the other direction.
            token.value = static_cast<std::int32_t>(piece.text.size() + 1);
            token.data = reinterpret_cast<const std::uint8_t*>(piece.text.data());
            token.size = static_cast<std::uint32_t>(piece.text.size());
            if (lc::ErrCode err = proc(state, token); err != kNoErr)
                return err;
        }
        if (piece.paragraphEnd) {
            FmToken token;
            token.code = kTokenParagraphEnd;
            if (lc::ErrCode err = proc(state, token); err != kNoErr)
                return err;
        }
    }
    return kNoErr;
}

// ---- Export -------------------------------------------------------------------------------

struct FmTokenSink {
    bool begun = false;
    bool ended = false;
    bool tagged = false;   // every token kept (the tagged filter), else the text only
    std::string text;
    std::vector<TaggedToken> tokens;
};

// Runs the producer to its end before touching `path`: if the producer fails, omits the begin or
// end call, or gives text that cannot be encoded, an existing file there is left as it was.
lc::ErrCode FmRunExport(HTRANSFER transfer, const char* path, void* state, ProduceProc produce)
{
    Transfer* t = nullptr;
    Manager* m = nullptr;
    if (lc::ErrCode err = FindTransfer(transfer, &t, &m); err != kNoErr)
        return err;
    if (!produce || !path || !*path || t->direction != kFmExport)
        return Fail(kErrRefused);
    // Without a choice the filter is 101, the export twin of UTF-8 plain text. An import id such
    // as 2 is found but has the wrong direction, so it ends as kErrNoFilterChosen.
    const FilterEntry* f = FilterById(*m, t->filter != 0 ? t->filter
                                                         : static_cast<std::uint16_t>(
                                                               kFilterTextUtf8 + 100));
    if (!f || (f->selector & 0xFFFF) != kFmExport)
        return Fail(kErrNoFilterChosen);
    FmTokenSink sink;
    sink.tagged = f->id % 100 == kFilterTagged;
    if (lc::ErrCode err = produce(state, &sink); err != kNoErr)
        return err;
    // A producer that returns success without closing its sink may have stopped halfway, so its
    // output is not written.
    if (!sink.begun || !sink.ended)
        return Fail(kErrRefused);
    std::string bytes;
    if (sink.tagged) {
        WriteTaggedText(sink.tokens, &bytes);
    } else if (lc::ErrCode err = EncodePlainText(sink.text, GetSystemCodePage(),
                                                 EncodingOfFilter(f->id), &bytes);
               err != kNoErr) {
        return err;
    }
    if (lc::ErrCode err = WriteFileDurably(path, bytes.data(), bytes.size()); err != kNoErr)
        return Fail(kErrTargetUnwritable);
    return kNoErr;
}

lc::ErrCode FmExportBegin(FmTokenSink* sink)
{
    if (!sink || sink->begun)
        return Fail(kErrRefused);
    sink->begun = true;
    return kNoErr;
}

lc::ErrCode FmExportAttribute(FmTokenSink* sink, std::uint16_t code, std::int32_t value)
{
    if (!sink || !sink->begun || sink->ended)
        return Fail(kErrRefused);
    // Plain text has no place for attributes, so they are dropped with success. A producer can
    // therefore send the same tokens whichever filter is chosen.
    if (sink->tagged) {
        TaggedToken token;
        token.code = code;
        token.value = value;
        // Marks the value as given, so that an attribute of 0 differs from a bare code, for which
        // FmExportCode does not set this.
        token.hasValue = true;
        sink->tokens.push_back(std::move(token));
    }
    return kNoErr;
}

lc::ErrCode FmExportCode(FmTokenSink* sink, std::uint16_t code)
{
    if (!sink || !sink->begun || sink->ended)
        return Fail(kErrRefused);
    // In plain text just paragraph ends leave a mark. "ab", end, end, "cd" becomes "ab\rcd", and
    // an end before any text adds nothing. The tagged filter keeps each of these tokens.
    if (sink->tagged) {
        TaggedToken token;
        token.code = code;
        sink->tokens.push_back(std::move(token));
    } else if (code == kTokenParagraphEnd && !sink->text.empty() && sink->text.back() != '\r') {
        // As an import reads it: a paragraph end right after a paragraph mark is no paragraph.
        sink->text.push_back('\r');
    }
    return kNoErr;
}

lc::ErrCode FmExportData(FmTokenSink* sink, std::uint16_t code, const void* data,
                         std::uint32_t size)
{
    // Five bytes of text get the value 6, and five bytes under another code get 5. The value
    // reaches the file through the tagged filter; plain text uses the bytes alone.
    return FmExportValueData(sink, code,
                             static_cast<std::int32_t>(code == kTokenText ? size + 1 : size), data,
                             size);
}

lc::ErrCode FmExportValueData(FmTokenSink* sink, std::uint16_t code, std::int32_t value,
                              const void* data, std::uint32_t size)
{
    // Null data is accepted with a size of 0, which makes a token that has a value and an empty
    // payload.
    if (!sink || !sink->begun || sink->ended || (!data && size != 0))
        return Fail(kErrRefused);
    if (sink->tagged) {
        TaggedToken token;
        token.code = code;
        token.value = value;
        token.hasValue = true;
        if (size != 0)
            token.payload.assign(static_cast<const char*>(data), size);
        sink->tokens.push_back(std::move(token));
    } else if (code == kTokenText) {
        sink->text.append(static_cast<const char*>(data), size);
    }
    return kNoErr;
}

lc::ErrCode FmExportEnd(FmTokenSink* sink)
{
    if (!sink || !sink->begun || sink->ended)
        return Fail(kErrRefused);
    // Final: the sink cannot be begun again, and further tokens are refused.
    sink->ended = true;
    return kNoErr;
}

}  // namespace lc::filtermgr
