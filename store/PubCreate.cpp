// The store of a new publication and its lists, the master pages, copies of the defaults'
// lists, and what every publication needs after it is made, opened, reverted or reopened: its
// standing list handles, its rule sets and its colour settings.
#include "store/NewOpen.h"

#include "foundation/ResourceStrings.h"
#include "platform/memory/Memory.h"
#include "store/AppDefaults.h"
#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/Progress.h"
#include "store/Scopes.h"
#include "store/Services.h"
#include "store/StoreDescription.h"
#include "store/StoreLists.h"

#include <cstring>
#include <vector>

namespace {

inline constexpr std::size_t kColorRecordSize = 210;
inline constexpr std::size_t kColorFlagsAt = 32;
inline constexpr std::size_t kColorModelAt = 36;
inline constexpr std::uint16_t kColorNoMatch = 0x0004;
inline constexpr std::size_t kRuleSetSize = 72;
inline constexpr std::size_t kRuleSetNameSize = 32;
// The most installed rule sets asked for: a rule-set list holds at most that many.
inline constexpr std::int32_t kMaxInstalledRuleSets = 0xFFFF;
inline constexpr std::size_t kMasterViewKindAt = 40;   // word 20: the page part's view kind
inline constexpr std::uint16_t kFitWindowView = 7;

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
    std::uint8_t entry[kRuleSetSize];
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
            names.insert(names.end(), record, record + kRuleSetSize);
        }
        lc::IgnoreCode(FSReleaseElement(ruleSets), "read only");
        for (std::size_t at = 0; at < names.size(); at += kRuleSetSize) {
            if (IsRuleSetInstalled(compose, &names[at]))
                continue;
            char name[kRuleSetNameSize + 1] = {};
            std::memcpy(name, &names[at], kRuleSetNameSize);
            if (shell.queryAlert(kQuestionRuleSet, name) == 2)
                return lc::Fail(kErrUserCancelled);
        }
    }
    std::uint8_t entry[kRuleSetSize];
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

}  // namespace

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
    if (lc::ErrCode err = GetServices(&shell, &view, &compose, &palettes); err != lc::kNoErr)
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

    const HSTORE store = CurrentPub().store;
    // FIXME: the standard records keep the names they were stored with; their names from the
    // program's strings (11309, 11351, 10385, 10370-10372) and the three temporary name lists
    // in the defaults store come with the style and colour lists' palettes.
    if (lc::ErrCode err = FSCommit(store); err != lc::kNoErr)
        return end(err);
    if (lc::ErrCode err = step(); err != lc::kNoErr)
        return end(err);
    compose->checkFontList(0);
    if (lc::ErrCode err = step(); err != lc::kNoErr)
        return end(err);
    view->openDisplayDevice();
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
        if (FSGetListElementSize(ruleSets) != kRuleSetSize)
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
    HGLOBAL block = 0;
    if (VMNewHandle(size, &block) != lc::kNoErr)
        return lc::Fail(kErrCmsSettingsMemory);
    void* bytes = nullptr;
    lc::ErrCode err = VMLockHandle(block, &bytes);
    if (err != lc::kNoErr)
        err = lc::Fail(kErrCmsSettingsMemory);
    if (err == lc::kNoErr) {
        HSTORELIST list = 0;
        err = FSOpenList(store, listId, 0, &list);
        if (err == lc::kNoErr) {
            ListCloser closer(list);
            if (FSGetListElementSize(list) != 1 || FSGetListElementCount(list) < size)
                err = lc::Fail(kErrStoreDamaged);
            else
                err = FSReadBytes(list, 0, size, bytes);
        }
        if (err == lc::kNoErr)
            err = color->installColorSettings(static_cast<const std::uint8_t*>(bytes), size);
        lc::IgnoreCode(VMUnlockHandle(block), "locked above");
    }
    lc::IgnoreCode(VMDisposeHandle(block), "ours");
    if (err == lc::kNoErr || err == kErrCmsSettingsMemory || err == kErrCmsSettingsEngine)
        return err;
    // Settings that cannot be read: the defaults stand in, and the user is told.
    if (lc::ErrCode fallback = color->installColorSettings(nullptr, 0); fallback != lc::kNoErr)
        return fallback;
    if (RefreshColourValues() == lc::kNoErr)
        shell->errorAlertWithReason(kAlertCmsFellBack, kErrCmsFellBack);
    return lc::kNoErr;
}
