// The store of a new publication and its lists, the master pages, copies of the defaults'
// lists, and what every publication needs after it is made, opened, reverted or reopened: the
// names of its standard records, its temporary lists in the defaults store, its standing list
// handles, its rule sets and its colour settings.
#include "store/NewOpen.h"

#include "foundation/ResourceStrings.h"
#include "platform/memory/Memory.h"
#include "store/AppDefaults.h"
#include "store/DefaultsRecord.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/Progress.h"
#include "store/SaveClose.h"
#include "store/Scopes.h"
#include "store/StoreDescription.h"
#include "store/StoreLists.h"
#include "store/StyleRecord.h"
#include "store/services/ColorServices.h"
#include "store/services/ComposeServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/ShellServices.h"
#include "store/services/ViewServices.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace {

inline constexpr std::uint8_t kColorRecordType = 21;
inline constexpr std::size_t kColorRecordSize = 210;
inline constexpr std::size_t kColorNameSize = 32;       // at byte 0
inline constexpr std::size_t kColorFlagsAt = 32;
inline constexpr std::size_t kColorModelAt = 36;
inline constexpr std::uint16_t kColorNoMatch = 0x0004;
// The most installed rule sets asked for: a rule-set list holds at most that many.
inline constexpr std::int32_t kMaxInstalledRuleSets = 0xFFFF;
inline constexpr std::size_t kMasterViewKindAt = 40;   // word 20: the page part's view kind
inline constexpr std::uint16_t kFitWindowView = 7;
inline constexpr std::size_t kMasterNameSize = 32;     // the first bytes of the header
inline constexpr std::size_t kNameFieldSize = 32;      // the longest name field renamed

// The program strings the standard records are named by.
inline constexpr std::uint32_t kMasterNameString = 11309;

// A record of a list renamed by a program string, by its index.
struct StandardName {
    std::int32_t index;
    std::uint32_t stringId;
};
// The first two master pages, the document's own pair.
constexpr StandardName kStandardMasterNames[] = {{0, kMasterNameString}, {1, kMasterNameString}};
// The first four colours: no colour, registration, paper, black.
constexpr StandardName kStandardColorNames[] = {
    {0, 10385}, {1, 10372}, {2, 10370}, {3, 10371}};

// What a name list takes from the records of a list: the name, the value, the bits of the
// record's first word kept as the entry's flags, and the bits that leave a record out.
struct NameListSource {
    std::size_t recordSize;
    std::size_t nameAt;
    std::size_t valueAt;
    std::uint16_t flagsKept;
    std::uint16_t skipFlags;
};
constexpr NameListSource kStyleNameSource{kStyleRecordSize, kStyleNameAt, kStyleKeyAt, 0x0001,
                                          kStyleRemoved};
constexpr NameListSource kFrameOptNameSource{sizeof(NAMEDFRAMEOPTS), offsetof(NAMEDFRAMEOPTS, name),
                                             offsetof(NAMEDFRAMEOPTS, recordId), 0, 0};

// The lists of a new store that stay empty: record type and the state word that keeps the id.
struct NewList {
    std::uint8_t type;
    std::int16_t DEFAULTSREC::*id;
};

// The colour model's code for the colour engine.
std::int16_t EngineModelCode(std::uint16_t model)
{
    switch (model) {
    case 0:
        return 2;
    case 3:
        return 3;
    case 4:
        return 4;
    default:
        return 1;
    }
}

// The id of default list `position` in the defaults store; -1 none.
std::int16_t DefaultListId(std::size_t position)
{
    return GetAppDefaultsLists().listIds[position];
}

// A new list of `type` in `store`, with `sourceId` of the defaults store copied into it when
// that names a list.
lc::ErrCode NewListFrom(HSTORE store, std::uint8_t type, std::int16_t sourceId,
                        std::int16_t* id, std::int16_t flush)
{
    if (lc::ErrCode err = NewStoreList(store, type, id); err != lc::kNoErr)
        return err;
    if (sourceId == -1 || sourceId == 0)
        return lc::kNoErr;
    return CopyStoreList(CurrentPub().defaultsStore, sourceId, store, *id, flush);
}

// Whether the list of 72-byte rule sets holds one named `name`.
bool HasRuleSet(HSTORELIST ruleSets, const std::uint8_t* entry)
{
    const std::uint32_t count = FSGetListElementCount(ruleSets);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t* record = nullptr;
        if (FSReadElement(ruleSets, static_cast<std::int32_t>(i), &record, nullptr) != lc::kNoErr)
            return false;
        if (std::strncmp(reinterpret_cast<const char*>(record),
                         reinterpret_cast<const char*>(entry), kRuleSetNameSize) == 0)
            return true;
    }
    return false;
}

// Whether the installed rule sets hold one named as `record`.
bool IsRuleSetInstalled(const ComposeServices& compose, const std::uint8_t* record)
{
    std::uint8_t entry[kRuleSetEntrySize];
    for (std::int32_t i = 0; i < kMaxInstalledRuleSets && compose.getRuleSetEntry(i, entry); ++i)
        if (std::strncmp(reinterpret_cast<const char*>(entry),
                         reinterpret_cast<const char*>(record), kRuleSetNameSize) == 0)
            return true;
    return false;
}

// The rule sets of the publication checked against the installed ones: a rule set that is not
// installed asks question 51 (Cancel stops), an installed one the publication lacks is added.
lc::ErrCode CheckRuleSets(const ShellServices& shell, const ComposeServices& compose,
                          HSTORELIST ruleSets, bool ask)
{
    if (ask) {
        std::vector<std::uint8_t> names;
        const std::uint32_t count = FSGetListElementCount(ruleSets);
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint8_t* record = nullptr;
            if (lc::ErrCode err = FSReadElement(ruleSets, static_cast<std::int32_t>(i), &record,
                                                nullptr);
                err != lc::kNoErr)
                return err;
            names.insert(names.end(), record, record + kRuleSetEntrySize);
        }
        lc::IgnoreCode(FSReleaseElement(ruleSets), "read only");
        for (std::size_t at = 0; at < names.size(); at += kRuleSetEntrySize) {
            // A record without a name (written where the rule-set names were not known)
            // names nothing that could be installed.
            if (names[at] == 0 || IsRuleSetInstalled(compose, &names[at]))
                continue;
            char name[kRuleSetNameSize + 1] = {};
            std::memcpy(name, &names[at], kRuleSetNameSize);
            if (shell.queryAlert(kQuestionRuleSet, name) == 2)
                return lc::Fail(kErrUserCancelled);
        }
    }
    std::uint8_t entry[kRuleSetEntrySize];
    for (std::int32_t i = 0; i < kMaxInstalledRuleSets && compose.getRuleSetEntry(i, entry); ++i) {
        if (HasRuleSet(ruleSets, entry))
            continue;
        lc::IgnoreCode(FSReleaseElement(ruleSets), "before the insert");
        if (lc::ErrCode err = FSInsertBytes(ruleSets, -2, 1, 0, entry); err != lc::kNoErr)
            return err;
    }
    lc::IgnoreCode(FSReleaseElement(ruleSets), "done");
    return lc::kNoErr;
}

// Opens list `id` of the current store writable into *handle when it is not open yet.
lc::ErrCode OpenStanding(std::int16_t id, HSTORELIST DocumentState::*handle)
{
    if (CurrentPub().*handle != 0 || id <= 0)
        return lc::kNoErr;
    HSTORELIST list = 0;
    if (lc::ErrCode err = OpenStoreList(CurrentPub().store, id, 1, &list); err != lc::kNoErr)
        return err;
    CurrentPubChange change;
    (*change).*handle = list;
    return lc::kNoErr;
}

// Writes program string `stringId` into the `size`-byte name field at `name` of a record
// locked through the writable `list`, when the name differs; a missing string leaves it.
lc::ErrCode RenameField(HSTORELIST list, std::uint8_t* name, std::size_t size,
                        std::uint32_t stringId)
{
    char text[kNameFieldSize + 1] = {};
    if (lc::GetResString(0, stringId, text, static_cast<std::int32_t>(size)) <= 0)
        return lc::kNoErr;
    if (std::strncmp(reinterpret_cast<const char*>(name), text, size) == 0)
        return lc::kNoErr;
    std::memset(name, 0, size);
    std::memcpy(name, text, std::strlen(text));
    return FSMarkModified(list);
}

// The records `names` picks of list `listId` of `store` (records of `recordSize` bytes, the
// name field of `nameSize` bytes at `nameAt`) named by their strings. Indexes beyond the list
// are left out; a list id of -1 or 0 names no list.
lc::ErrCode RenameStandardRecords(HSTORE store, std::int16_t listId, std::size_t recordSize,
                                  std::size_t nameAt, std::size_t nameSize,
                                  std::span<const StandardName> names)
{
    if (listId <= 0)
        return lc::kNoErr;
    HSTORELIST list = 0;
    if (lc::ErrCode err = OpenStoreList(store, listId, 1, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    if (FSGetListElementSize(list) != recordSize)
        return lc::Fail(kErrStoreWrongType);
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    for (const StandardName& name : names) {
        if (name.index < 0 || name.index >= count)
            continue;
        std::uint8_t* record = nullptr;
        if (lc::ErrCode err = FSReadElement(list, name.index, &record, nullptr);
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = RenameField(list, record + nameAt, nameSize, name.stringId);
            err != lc::kNoErr)
            return err;
    }
    lc::IgnoreCode(FSReleaseElement(list), "written and marked");
    return lc::kNoErr;
}

// The standard records of the current publication named in the program's language.
lc::ErrCode NameStandardRecords()
{
    const HSTORE store = CurrentPub().store;
    const DEFAULTSREC& settings = CurrentPub().settings;
    if (lc::ErrCode err = RenameStandardRecords(store, settings.masterListId,
                                                sizeof(MasterPageRecord), 0, kMasterNameSize,
                                                kStandardMasterNames);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RenameStandardRecords(store, settings.colorListId, kColorRecordSize, 0,
                                                kColorNameSize, kStandardColorNames);
        err != lc::kNoErr)
        return err;
    const std::int16_t layers = settings.layerListId;
    if (layers <= 0)
        return lc::kNoErr;
    std::int32_t index = -1;
    if (lc::ErrCode err = FindLayerIndex(store, layers, kDefaultLayerKey, &index);
        err != lc::kNoErr)
        return err == lc::kErrRefused ? lc::kNoErr : err;   // no default layer: nothing to name
    const StandardName layer[] = {{index, kDefaultLayerNameString}};
    return RenameStandardRecords(store, layers, sizeof(LAYERREC), offsetof(LAYERREC, name),
                                 sizeof(LAYERREC::name), layer);
}

// A new type-23 name list in `target` with an entry {flags, value, name} for each record of
// list `sourceId` of `store`, sorted by name in the name lists' order (CompareNames; equal
// names in list order); *id
// its id. A source id of -1 or 0 makes none (*id -1). Nothing is left made on failure.
lc::ErrCode BuildNameList(HSTORE store, std::int16_t sourceId, const NameListSource& source,
                          HSTORE target, std::int16_t* id)
{
    *id = -1;
    if (sourceId <= 0)
        return lc::kNoErr;
    using Entry = std::array<std::uint8_t, kNameEntrySize>;
    std::vector<Entry> entries;
    {
        HSTORELIST records = 0;
        if (lc::ErrCode err = OpenStoreList(store, sourceId, 0, &records); err != lc::kNoErr)
            return err;
        ListCloser closer(records);
        if (FSGetListElementSize(records) != source.recordSize)
            return lc::Fail(kErrStoreWrongType);
        const std::uint32_t count = FSGetListElementCount(records);
        entries.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint8_t* record = nullptr;
            if (lc::ErrCode err = FSReadElement(records, static_cast<std::int32_t>(i), &record,
                                                nullptr);
                err != lc::kNoErr)
                return err;
            const std::uint16_t flags = lc::LoadLE16(record);
            if (flags & source.skipFlags)
                continue;
            Entry entry{};
            lc::StoreLE16(entry.data(), static_cast<std::uint16_t>(flags & source.flagsKept));
            std::memcpy(entry.data() + kNameEntryValueAt, record + source.valueAt, 4);
            const char* name = reinterpret_cast<const char*>(record + source.nameAt);
            std::memcpy(entry.data() + kNameEntryNameAt, name,
                        strnlen(name, kNameEntrySize - kNameEntryNameAt - 1));
            entries.push_back(entry);
        }
        lc::IgnoreCode(FSReleaseElement(records), "read only");
    }
    // The names were copied NUL-terminated within the entry.
    auto nameOf = [](const Entry& entry) {
        return reinterpret_cast<const char*>(entry.data() + kNameEntryNameAt);
    };
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        return CompareNames(nameOf(a), nameOf(b)) < 0;
    });

    if (lc::ErrCode err = NewStoreList(target, kNameEntryType, id); err != lc::kNoErr)
        return err;
    HSTORELIST names = 0;
    lc::ErrCode err = OpenStoreList(target, *id, 1, &names);
    if (err == lc::kNoErr && !entries.empty())
        err = FSInsertBytes(names, -2, static_cast<std::uint32_t>(entries.size()), 0,
                            entries.data());
    const lc::ErrCode closed = CloseStoreList(&names);
    if (err == lc::kNoErr)
        err = closed;
    if (err != lc::kNoErr)
        lc::IgnoreCode(DeleteStoreList(target, id), "the first failure is answered");
    return err;
}

// The colour array of colour list `colorListId` of `store`, made in `target` from a copy of
// the colours there (the colour table builds an array in the store of its colour list); *id
// its id. A list id of -1 or 0 makes none (*id -1). Nothing is left made on failure.
lc::ErrCode BuildColorArray(const ColorServices& color, HSTORE store, std::int16_t colorListId,
                            HSTORE target, std::int16_t* id)
{
    *id = -1;
    if (colorListId <= 0)
        return lc::kNoErr;
    std::int16_t copy = -1;
    if (lc::ErrCode err = NewStoreList(target, kColorRecordType, &copy); err != lc::kNoErr)
        return err;
    lc::ErrCode err = CopyStoreList(store, colorListId, target, copy, 0);
    if (err == lc::kNoErr)
        err = color.duplicateColorArray(target, copy, id);
    const lc::ErrCode deleted = DeleteStoreList(target, &copy);
    if (err == lc::kNoErr && deleted != lc::kNoErr) {
        lc::IgnoreCode(DeleteStoreList(target, id), "the copy's failure is answered");
        err = deleted;
    }
    if (err != lc::kNoErr) {
        lc::IgnoreCode(DeleteStoreList(target, &copy), "the first failure is answered");
        *id = -1;
    }
    return err;
}

// Temporary list `id` of the defaults store kept in the state's `slot`, open writable.
lc::ErrCode KeepTempList(std::size_t slot, std::int16_t id)
{
    if (id == -1)
        return lc::kNoErr;
    CurrentPubChange change;
    change->tempListIds[slot] = id;
    return OpenStoreList(change->defaultsStore, id, 1, &change->tempListHandles[slot]);
}

// The three temporary lists of the current publication made in the defaults store, those
// the state held released first. What was made stays in the state on failure.
lc::ErrCode MakeTempPubLists(const ColorServices& color)
{
    ReleaseTempPubLists();
    const HSTORE defaults = CurrentPub().defaultsStore;
    if (!defaults)
        return lc::Fail(lc::kErrBadHandle);
    const HSTORE store = CurrentPub().store;
    const DEFAULTSREC& settings = CurrentPub().settings;
    std::int16_t id = -1;
    lc::ErrCode err = BuildColorArray(color, store, settings.colorListId, defaults, &id);
    if (err == lc::kNoErr)
        err = KeepTempList(kTempColorArray, id);
    if (err == lc::kNoErr)
        err = BuildNameList(store, settings.styleListId, kStyleNameSource, defaults, &id);
    if (err == lc::kNoErr)
        err = KeepTempList(kTempStyleNames, id);
    if (err == lc::kNoErr)
        err = BuildNameList(store, settings.frameOptionsListId, kFrameOptNameSource, defaults,
                            &id);
    if (err == lc::kNoErr)
        err = KeepTempList(kTempFrameOptNames, id);
    return err;
}

}  // namespace

lc::ErrCode BuildStyleNameList(HSTORE store, std::int16_t styleListId, HSTORE target,
                               std::int16_t* id)
{
    return BuildNameList(store, styleListId, kStyleNameSource, target, id);
}

lc::ErrCode CopyStoreList(HSTORE source, std::int16_t sourceId, HSTORE target,
                          std::int16_t targetId, std::int16_t flush)
{
    HSTORELIST from = 0;
    if (lc::ErrCode err = FSOpenList(source, sourceId, 0, &from); err != lc::kNoErr)
        return err;
    ListCloser fromCloser(from);
    HSTORELIST to = 0;
    if (lc::ErrCode err = FSOpenList(target, targetId, 1, &to); err != lc::kNoErr)
        return err;
    ListCloser toCloser(to);
    const std::uint32_t count = FSGetListElementCount(from);
    if (count != 0)
        if (lc::ErrCode err = FSChangeElements(from, 2, 0, count, to, -2); err != lc::kNoErr)
            return err;
    if (flush)
        if (lc::ErrCode err = FSFlushList(to); err != lc::kNoErr)
            return err;
    return lc::kNoErr;
}

lc::ErrCode CreateMasterPages()
{
    const HSTORE store = CurrentPub().store;
    std::int16_t mastersId = -1;
    if (lc::ErrCode err = NewListFrom(store, kMasterPageRecordType,
                                      DefaultListId(kDefaultMastersPos), &mastersId, 1);
        err != lc::kNoErr) {
        lc::IgnoreCode(DeleteStoreList(store, &mastersId), "the store is closed next");
        return err;
    }
    std::vector<std::int16_t> made;
    auto fail = [&](lc::ErrCode err) {
        for (std::int16_t& id : made)
            lc::IgnoreCode(DeleteStoreList(store, &id), "the store is closed next");
        lc::IgnoreCode(DeleteStoreList(store, &mastersId), "the store is closed next");
        return err;
    };
    HSTORELIST masters = 0;
    if (lc::ErrCode err = FSOpenList(store, mastersId, 1, &masters); err != lc::kNoErr)
        return fail(err);
    ListCloser closer(masters);
    if (FSGetListElementSize(masters) != sizeof(MasterPageRecord))
        return fail(lc::Fail(kErrStoreWrongType));
    MasterPageRecord current{};
    const std::uint32_t count = FSGetListElementCount(masters);
    for (std::uint32_t i = 0; i < count && i < 2; ++i) {
        std::int16_t objects = -1;
        if (lc::ErrCode err = NewStoreList(store, kSegmentRecordType, &objects);
            err != lc::kNoErr)
            return fail(err);
        made.push_back(objects);
        std::uint8_t* record = nullptr;
        if (lc::ErrCode err = FSReadElement(masters, static_cast<std::int32_t>(i), &record,
                                            nullptr);
            err != lc::kNoErr)
            return fail(err);
        MasterPageRecord master;
        std::memcpy(&master, record, sizeof master);
        master.page.objectListId = objects;
        if (i == 0) {
            lc::StoreLE16(reinterpret_cast<std::uint8_t*>(&master) + kMasterViewKindAt,
                          kFitWindowView);
            current = master;
        }
        // The record id (the last four bytes) stays the store's.
        std::memcpy(record, &master, sizeof master - sizeof master.page.id);
        if (lc::ErrCode err = FSMarkModified(masters); err != lc::kNoErr)
            return fail(err);
    }
    lc::IgnoreCode(FSReleaseElement(masters), "written");
    CurrentPubChange change;
    change->settings.masterListId = mastersId;
    if (count != 0)
        change->master = current;
    return lc::kNoErr;
}

lc::ErrCode CreatePubStore()
{
    STOREDESC desc;
    if (lc::ErrCode err = InitStoreDesc(&desc, false, true); err != lc::kNoErr)
        return err;
    HSTORE store = 0;
    const lc::ErrCode created = FSCreateStore(&desc, &store);
    FreeStoreDesc(&desc);
    if (created != lc::kNoErr)
        return created;

    DEFAULTSREC ids = CurrentPub().settings;
    lc::ErrCode err = lc::kNoErr;
    std::int16_t root = -1;
    err = NewStoreList(store, kDefaultsRecordType, &root);
    static constexpr NewList kEmptyFirst[] = {
        {kPageRecordType, &DEFAULTSREC::pageListId},   {26, &DEFAULTSREC::storyListId},
        {19, &DEFAULTSREC::fontListId},                {16, &DEFAULTSREC::linkListId},
        {37, &DEFAULTSREC::type37ListId},              {25, &DEFAULTSREC::pasteboardListId},
    };
    for (const NewList& list : kEmptyFirst)
        if (err == lc::kNoErr)
            err = NewStoreList(store, list.type, &(ids.*list.id));
    if (err == lc::kNoErr)
        err = NewListFrom(store, 20, DefaultListId(kDefaultStylesPos), &ids.styleListId, 1);
    if (err == lc::kNoErr)
        err = NewListFrom(store, 21, DefaultListId(kDefaultColorsPos), &ids.colorListId, 0);
    if (err == lc::kNoErr)
        err = NewListFrom(store, 48, DefaultListId(kDefaultInksPos), &ids.inkListId, 0);
    if (err == lc::kNoErr)
        err = NewStoreList(store, kSegmentRecordType, &ids.frameContentListId);
    if (err == lc::kNoErr)
        err = NewListFrom(store, kNamedFrameOptsType, DefaultListId(kDefaultFrameOptsPos),
                          &ids.frameOptionsListId, 0);
    if (err == lc::kNoErr)
        err = NewStoreList(store, 40, &ids.transformListId);
    if (err == lc::kNoErr)
        err = NewListFrom(store, 51, DefaultListId(kDefaultRuleSetsPos), &ids.ruleSetListId, 0);
    if (err == lc::kNoErr)
        err = NewStoreList(store, 7, &ids.type7ListId);
    if (err == lc::kNoErr)
        err = NewStoreList(store, 46, &ids.type46ListId);
    if (err == lc::kNoErr)
        err = NewListFrom(store, 49, DefaultListId(kDefaultLayersPos), &ids.layerListId, 0);
    // The private-data index starts empty: the defaults' index records name data lists of the
    // defaults store, which the new store does not have.
    if (err == lc::kNoErr)
        err = NewStoreList(store, 6, &ids.pdataListId);
    // FIXME: the type-19 font records of the defaults (none are built in) are not copied; the
    // font list is rebuilt from the text when it is checked.
    if (err != lc::kNoErr) {
        lc::IgnoreCode(FSCloseStore(store, 1), "a new store without a file");
        return err;
    }
    // Lists of the defaults store that the new store does not have.
    ids.bookListId = -1;
    ids.indexTopicListId = -1;
    ids.indexXrefListId = -1;
    ids.indexStoryId = -1;
    ids.tocStoryId = -1;
    ids.printListId = -1;
    ids.pageCount = 0;
    {
        CurrentPubChange change;
        change->settings = ids;
        change->store = store;
    }
    err = CreateMasterPages();
    if (err == lc::kNoErr)
        err = WriteDocumentRecord();
    if (err != lc::kNoErr) {
        lc::IgnoreCode(FSCloseStore(store, 1), "a new store without a file");
        CurrentPubChange()->store = 0;
        return err;
    }
    return lc::kNoErr;
}

lc::ErrCode PreparePubForUse(std::int16_t checkRuleSets)
{
    const ShellServices* shell = nullptr;
    const ViewServices* view = nullptr;
    const ComposeServices* compose = nullptr;
    const PaletteServices* palettes = nullptr;
    const ColorServices* color = nullptr;
    if (lc::ErrCode err = GetServices(&shell, &view, &compose, &palettes, &color);
        err != lc::kNoErr)
        return err;
    PROGRESSREC progress{};
    if (shell->isProgressShown())
        if (lc::ErrCode err = StartProgressRec(0, 6, 0, 0, &progress); err != lc::kNoErr)
            return err;
    // A cancel counts only where the user can be asked about the rule sets; otherwise the
    // preparation goes on to the end.
    auto step = [&]() -> lc::ErrCode {
        const lc::ErrCode err = StepProgressRec(&progress, 0, 1, 0);
        return checkRuleSets && err == kErrUserCancelled ? err : lc::kNoErr;
    };
    auto end = [&](lc::ErrCode err) {
        const lc::ErrCode ended = EndProgressRec(&progress);
        if (err == lc::kNoErr && checkRuleSets && ended == kErrUserCancelled)
            return ended;
        return err;
    };

    // The renaming counts as no change; changes the store had before (a recovered commit, a
    // publication opened read-only) still wait for a save.
    const HSTORE store = CurrentPub().store;
    const bool clean = FSHasChanges(store) == 0;
    if (lc::ErrCode err = NameStandardRecords(); err != lc::kNoErr)
        return end(err);
    if (clean)
        if (lc::ErrCode err = FSCommit(store); err != lc::kNoErr)
            return end(err);
    if (lc::ErrCode err = MakeTempPubLists(*color); err != lc::kNoErr)
        return end(err);
    if (lc::ErrCode err = step(); err != lc::kNoErr)
        return end(err);
    // Tidying the font list of its unused records and bringing it up to date with the fonts
    // of this machine for the target device are no change either.
    const bool fontsClean = FSHasChanges(store) == 0;
    compose->checkFontList(0);
    if (lc::ErrCode err = step(); err != lc::kNoErr)
        return end(err);
    view->openDisplayDevice();
    if (fontsClean && FSHasChanges(store) != 0)
        if (lc::ErrCode err = FSCommit(store); err != lc::kNoErr)
            return end(err);
    if (lc::ErrCode err = step(); err != lc::kNoErr)
        return end(err);

    const DEFAULTSREC settings = CurrentPub().settings;
    lc::ErrCode err = OpenStanding(settings.colorListId, &DocumentState::colors);
    if (err == lc::kNoErr)
        err = OpenStanding(settings.inkListId, &DocumentState::inks);
    if (err == lc::kNoErr)
        err = OpenStanding(settings.frameContentListId, &DocumentState::frameContents);
    if (err == lc::kNoErr)
        err = OpenStanding(settings.fontListId, &DocumentState::fontList);
    if (err == lc::kNoErr)
        err = OpenStanding(settings.ruleSetListId, &DocumentState::ruleSets);
    if (err != lc::kNoErr)
        return end(err);
    if (lc::ErrCode stepped = step(); stepped != lc::kNoErr)
        return end(stepped);

    if (const HSTORELIST ruleSets = CurrentPub().ruleSets; ruleSets != 0) {
        if (FSGetListElementSize(ruleSets) != kRuleSetEntrySize)
            return end(lc::Fail(kErrStoreWrongType));
        if (lc::ErrCode checked = CheckRuleSets(*shell, *compose, ruleSets, checkRuleSets != 0);
            checked != lc::kNoErr)
            return end(checked);
    }
    if (lc::ErrCode stepped = step(); stepped != lc::kNoErr)
        return end(stepped);
    palettes->redrawColorsPalette();
    if (lc::ErrCode stepped = step(); stepped != lc::kNoErr)
        return end(stepped);
    return end(lc::kNoErr);
}

lc::ErrCode RefreshColourValues()
{
    const ColorServices* engine = nullptr;
    if (lc::ErrCode err = GetServices(&engine); err != lc::kNoErr)
        return err;
    const HSTORE store = CurrentPub().store;
    const std::int16_t id = CurrentPub().settings.colorListId;
    if (id <= 0)
        return lc::kNoErr;
    HSTORELIST colors = 0;
    if (lc::ErrCode err = FSOpenList(store, id, 1, &colors); err != lc::kNoErr)
        return err;
    ListCloser closer(colors);
    if (FSGetListElementSize(colors) != kColorRecordSize)
        return lc::Fail(kErrStoreWrongType);
    const std::uint32_t count = FSGetListElementCount(colors);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t* color = nullptr;
        if (lc::ErrCode err = FSReadElement(colors, static_cast<std::int32_t>(i), &color,
                                            nullptr);
            err != lc::kNoErr)
            return err;
        if (lc::LoadLE16(color + kColorFlagsAt) & kColorNoMatch)
            continue;
        const std::int16_t model = EngineModelCode(lc::LoadLE16(color + kColorModelAt));
        if (lc::ErrCode err = engine->setColorEngineValue(color, model); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = FSMarkModified(colors); err != lc::kNoErr)
            return err;
    }
    // FIXME: the two colour values of image objects (bytes 68 and 72) are recomputed once
    // images hold colour-engine values; no image holds one yet.
    return lc::kNoErr;
}

lc::ErrCode ReadPubCmsSettings(std::uint32_t owner, HSTORE store, std::int16_t listId,
                               std::uint32_t size)
{
    const ShellServices* shell = nullptr;
    const ColorServices* color = nullptr;
    if (lc::ErrCode err = GetServices(&shell, &color); err != lc::kNoErr)
        return err;
    (void)owner;   // the alert's owner: the shell shows it over the main window
    if (size == 0)
        return lc::kNoErr;
    // The list is measured before the buffer is had: a length the list cannot hold is damage,
    // not a request for that much memory.
    HSTORELIST list = 0;
    lc::ErrCode err = FSOpenList(store, listId, 0, &list);
    ListCloser closer(list);
    if (err == lc::kNoErr &&
        (FSGetListElementSize(list) != 1 || FSGetListElementCount(list) < size))
        err = lc::Fail(kErrStoreDamaged);
    if (err == lc::kNoErr) {
        HGLOBAL block = 0;
        if (VMNewHandle(size, &block) != lc::kNoErr)
            return lc::Fail(kErrCmsSettingsMemory);
        void* bytes = nullptr;
        if (VMLockHandle(block, &bytes) != lc::kNoErr)
            err = lc::Fail(kErrCmsSettingsMemory);
        if (err == lc::kNoErr) {
            err = FSReadBytes(list, 0, size, bytes);
            if (err == lc::kNoErr)
                err = color->installColorSettings(static_cast<const std::uint8_t*>(bytes), size);
            lc::IgnoreCode(VMUnlockHandle(block), "locked above");
        }
        lc::IgnoreCode(VMDisposeHandle(block), "ours");
    }
    if (err == lc::kNoErr || err == kErrCmsSettingsMemory || err == kErrCmsSettingsEngine)
        return err;
    // Settings that cannot be read: the defaults stand in, and the user is told.
    if (lc::ErrCode fallback = color->installColorSettings(nullptr, 0); fallback != lc::kNoErr)
        return fallback;
    if (RefreshColourValues() == lc::kNoErr)
        shell->errorAlertWithReason(kAlertCmsFellBack, kErrCmsFellBack);
    return lc::kNoErr;
}
