/*
 * Reads, names, creates, changes, applies and deletes the masters that the publication's store
 * keeps as a list of MasterPageRecord. A master is two neighbouring records, and lookups by name
 * go by the second of them; the document master is records 0 and 1. Readers copy the records into
 * a vector and turn a name or an id into list indexes, which the writers use on the list they open
 * themselves, so an index goes stale once records before it are removed. Pages refer to a master
 * by record id, not index. MasterInfo carries the names, ids, indexes and layout between these
 * steps.
 */
#include "color/MasterRecords.h"

#include "app/framework/Alerts.h"
#include "foundation/ResourceStrings.h"
#include "palettes/UniqueNamer.h"
#include "store/Predicates.h"
#include "store/Scopes.h"
#include "store/Segment.h"
#include "store/StoreLists.h"
#include "store/services/EditServices.h"
#include "store/services/StoryServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Gives an empty string when the resource cannot be loaded, so callers compare or show an empty
// name instead of handling an error.
std::string ResText(std::uint32_t id)
{
    char text[64] = {};
    if (lc::GetResString(0, id, text, sizeof text) == 0)
        return {};
    return text;
}

HSTORE PubStore() { return CurrentPub().store; }

// Every master record of master list `listId` of `store`, in list order.
lc::ErrCode ReadMasterRecords(HSTORE store, std::int16_t listId,
                              std::vector<MasterPageRecord>* out)
{
    // The result is emptied first, then filled as records are read; after a failed read it still
    // holds the records before the failure, so a caller must look at the code and not at the size.
    out->clear();
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, listId, 0, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    // The copy below takes sizeof(MasterPageRecord) bytes from each element, so a list with
    // another element size is refused before anything is read from it.
    if (FSGetListElementSize(list) != sizeof(MasterPageRecord))
        return lc::Fail(kErrStoreWrongType);
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint8_t* element = nullptr;
        if (lc::ErrCode err = FSReadElement(list, i, &element, nullptr); err != lc::kNoErr)
            return err;
        MasterPageRecord rec;
        // The record is copied out because the element pointer is given back on the next line; the
        // vector stays usable after the list is closed.
        std::memcpy(&rec, element, sizeof rec);
        lc::IgnoreCode(FSReleaseElement(list), "read only");
        out->push_back(rec);
    }
    return lc::kNoErr;
}

// Any failure, from no open store to a list of the wrong type, comes back as the one code
// kErrMasterListUnopened; the code from ReadMasterRecords is dropped.
lc::ErrCode ReadCurrentMasters(std::vector<MasterPageRecord>* out)
{
    const DocumentState& g = CurrentPub();
    if (!g.store || g.settings.masterListId <= 0)
        return lc::Fail(kErrMasterListUnopened);
    if (ReadMasterRecords(g.store, g.settings.masterListId, out) != lc::kNoErr)
        return lc::Fail(kErrMasterListUnopened);
    return lc::kNoErr;
}

// Tells whether a record closes a master: the right page of a facing pair or the second record of
// a single-page one. Lookups by name accept only these, so a master whose two records hold the
// same name is found once.
bool IsSecondRecord(const MasterPageRecord& rec)
{
    return rec.kind == kMasterKindSingle1 || rec.kind == kMasterKindRight;
}

// The first record with the id wins; -1 means no record has it. Callers must test for -1 before
// they step to a neighbouring record.
std::int32_t IndexOfId(const std::vector<MasterPageRecord>& records, std::int32_t id)
{
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].page.id == id)
            return static_cast<std::int32_t>(i);
    return -1;
}

// Fills `info` from the master whose second record is at `second`; the first is taken to be the
// record just before it, so the two must stay neighbours in the list. The page range is reset to
// -1 with an empty text, and a caller that wants a range sets it afterwards, as
// GetCurrentMasterInfo does.
void Describe(const std::vector<MasterPageRecord>& records, std::size_t second, MasterInfo* info)
{
    const MasterPageRecord& rec = records[second];
    const std::size_t first = second > 0 ? second - 1 : second;
    // The document master (the list's first two records) is named as its entry shows it.
    const std::string name = second == 1 ? ResText(kDocumentMasterString) : MasterNameOf(rec);
    CopyMasterName(info->leftName, name.c_str());
    CopyMasterName(info->rightName, name.c_str());
    // The margins come out as the record stores them, which is as positions on the page.
    // WriteLayout takes distances from the page edges, so margins read here need converting before
    // they go back in.
    std::memcpy(info->margins, reinterpret_cast<const std::uint8_t*>(&rec) + 492,
                sizeof info->margins);
    // A master that keeps no margins of its own has the publication's.
    if (info->margins[0] == 0 && info->margins[1] == 0 && info->margins[2] == 0 &&
        info->margins[3] == 0) {
        const ShortRect& m = CurrentPub().settings.rightMargins;
        info->margins[0] = m.left;
        info->margins[1] = m.top;
        info->margins[2] = m.right;
        info->margins[3] = m.bottom;
    }
    const auto* page = reinterpret_cast<const std::uint8_t*>(&rec.page);
    // Both bytes of each count are copied, so bit 15, the column direction, comes along with the
    // number. The same four offsets are used in WriteLayout and GetCurrentMasterInfo and must
    // change together.
    std::memcpy(&info->leftColumns, page + 16, 2);
    std::memcpy(&info->rightColumns, page + 18, 2);
    std::memcpy(&info->leftGutter, page + 28, 2);
    std::memcpy(&info->rightGutter, page + 30, 2);
    info->onePage = rec.kind == kMasterKindSingle1 ? 1 : 0;
    info->leftId = records[first].page.id;
    info->rightId = rec.page.id;
    info->leftIndex = static_cast<std::int32_t>(first);
    info->rightIndex = static_cast<std::int32_t>(second);
    info->firstPage = info->lastPage = -1;
    info->rangeText[0] = '\0';
}

// Tells whether the caller gave a layout at all. Gutters alone do not count: with margins and
// column counts all 0 the answer is false, and CreateMasterFromInfo then keeps the layout it
// copied from the document master.
bool HasLayout(const MasterInfo& info)
{
    for (const std::int16_t m : info.margins)
        if (m != 0)
            return true;
    return info.leftColumns != 0 || info.rightColumns != 0;
}

// The margins (distances from the page edges), columns and gutters of `info` into a record;
// the left page's on a first record of a pair, the right page's on the others.
void WriteLayout(MasterPageRecord* rec, const MasterInfo& info)
{
    const ShortRect& page = CurrentPub().settings.rightPage;
    // Left and top distances are added to the page edge, right and bottom ones subtracted. With
    // page.right at 12240 and a right distance of 1440, the stored right margin is 10800.
    const std::int16_t margins[4] = {
        static_cast<std::int16_t>(page.left + info.margins[0]),
        static_cast<std::int16_t>(page.top + info.margins[1]),
        static_cast<std::int16_t>(page.right - info.margins[2]),
        static_cast<std::int16_t>(page.bottom - info.margins[3])};
    std::memcpy(reinterpret_cast<std::uint8_t*>(rec) + 492, margins, sizeof margins);
    auto* part = reinterpret_cast<std::uint8_t*>(&rec->page);
    std::memcpy(part + 16, &info.leftColumns, 2);
    std::memcpy(part + 18, &info.rightColumns, 2);
    std::memcpy(part + 28, &info.leftGutter, 2);
    std::memcpy(part + 30, &info.rightGutter, 2);
}

}  // namespace

// The read is bounded by the field size, so a name that fills the field with no terminating zero
// is still read correctly.
std::string MasterNameOf(const MasterPageRecord& record)
{
    const char* name = reinterpret_cast<const char*>(record.header);
    return std::string(name, strnlen(name, kMasterNameField));
}

// Keeps at most kMasterNameField - 1 characters, so the field ends in a zero, and clears the rest
// so no bytes of an older name remain. The field is cleared before the copy, so `name` must not
// point into it. A null name leaves the field empty.
void CopyMasterName(char* field, const char* name)
{
    std::memset(field, 0, kMasterNameField);
    if (name)
        std::memcpy(field, name, strnlen(name, kMasterNameField - 1));
}

// Builds the list that menus and lookups by name work from: position 0 is "None", position 1 the
// document master, and the others follow sorted by name. A `store` of 0 and a `listId` of -1 stand
// for the current publication. The two fixed entries go in before anything can fail, so they are
// there even when an error is returned.
lc::ErrCode BuildMasterList(HSTORE store, std::int16_t listId, std::vector<MasterListEntry>* out)
{
    out->clear();
    out->push_back({ResText(kNoneMasterString), kNoneMasterId, kNoneMasterId, 1});
    out->push_back({ResText(kDocumentMasterString), 1, 2, 0});
    if (!store)
        store = PubStore();
    if (listId == -1)
        listId = CurrentPub().settings.masterListId;
    // Without a store or a master list the two fixed entries are a complete answer, not an error.
    if (!store || listId <= 0)
        return lc::kNoErr;
    std::vector<MasterPageRecord> records;
    if (lc::ErrCode err = ReadMasterRecords(store, listId, &records); err != lc::kNoErr)
        return err;
    // The document master's entry names the ids its two records hold: pages it is applied to
    // find it by them, whatever ids the file gave those records.
    if (records.size() >= 2) {
        (*out)[1].leftId = records[0].page.id;
        (*out)[1].rightId = records[1].page.id;
    }
    // Holds the id of the last first record until its second record turns up and makes the entry.
    // A right record with no left one before it gets a left id of -1, which ApplyMastersToPages
    // takes as leaving left pages alone.
    std::int32_t pendingLeft = -1;
    for (std::size_t i = 2; i < records.size(); ++i) {
        const MasterPageRecord& rec = records[i];
        if (rec.kind == kMasterKindSingle0 || rec.kind == kMasterKindLeft) {
            pendingLeft = rec.page.id;
            continue;
        }
        if (!IsSecondRecord(rec))
            continue;
        MasterListEntry entry{MasterNameOf(rec), pendingLeft, rec.page.id,
                              rec.kind == kMasterKindSingle1 ? 1 : 0};
        if (rec.kind == kMasterKindRight)
            pendingLeft = -1;
        // The search for the insertion point starts after the two fixed entries, so they keep
        // positions 0 and 1 whatever their names. With A and C at positions 2 and 3, B goes in at
        // 3 and C moves to 4. The order follows the collation of the current C locale.
        auto at = std::find_if(out->begin() + 2, out->end(), [&](const MasterListEntry& e) {
            return std::strcoll(e.name.c_str(), entry.name.c_str()) >= 0;
        });
        out->insert(at, std::move(entry));
    }
    return lc::kNoErr;
}

// A position outside the list, such as -1 for no selection, gives -1 for both ids. Either output
// pointer may be null.
void GetMasterEntryIds(const std::vector<MasterListEntry>& list, std::int32_t position,
                       std::int32_t* leftId, std::int32_t* rightId)
{
    const bool in = position >= 0 && position < static_cast<std::int32_t>(list.size());
    if (leftId)
        *leftId = in ? list[static_cast<std::size_t>(position)].leftId : -1;
    if (rightId)
        *rightId = in ? list[static_cast<std::size_t>(position)].rightId : -1;
}

// Looks the name up among the list entries, so "None" and the document master are found by the
// names shown for them. A name that is not found still returns kNoErr with -1 in all outputs, so
// callers must test the ids or indexes as well as the code.
lc::ErrCode FindMasterByName(const char* name, std::int32_t* leftId, std::int32_t* rightId,
                             std::int32_t* leftIndex, std::int32_t* rightIndex)
{
    std::vector<MasterListEntry> list;
    if (lc::ErrCode err = BuildMasterList(0, -1, &list); err != lc::kNoErr)
        return err;
    std::int32_t l = -1, r = -1;
    const std::string wanted(name ? name : "", name ? strnlen(name, kMasterNameField) : 0);
    for (const MasterListEntry& e : list)
        if (e.name == wanted) {
            l = e.leftId;
            r = e.rightId;
            break;
        }
    std::vector<MasterPageRecord> records;
    // The records are needed only to turn ids into indexes. "None" has no record, so its ids are
    // returned with indexes of -1.
    if (l != -1 && l != kNoneMasterId)
        lc::IgnoreCode(ReadCurrentMasters(&records), "indexes -1 without the list");
    if (leftId)
        *leftId = l;
    if (rightId)
        *rightId = r;
    if (leftIndex)
        *leftIndex = l == -1 || l == kNoneMasterId ? -1 : IndexOfId(records, l);
    if (rightIndex)
        *rightIndex = r == -1 || r == kNoneMasterId ? -1 : IndexOfId(records, r);
    return lc::kNoErr;
}

// Finds the master by info->leftName if that is filled, and otherwise by info->leftId, so a caller
// that wants the id used must leave the name empty. The names stored in the records are tried
// before the two fixed names.
lc::ErrCode GetMasterInfo(MasterInfo* info)
{
    std::vector<MasterPageRecord> records;
    if (lc::ErrCode err = ReadCurrentMasters(&records); err != lc::kNoErr)
        return err;
    const std::string name(info->leftName, strnlen(info->leftName, kMasterNameField));
    if (!name.empty()) {
        for (std::size_t i = 0; i < records.size(); ++i)
            if (IsSecondRecord(records[i]) && MasterNameOf(records[i]) == name) {
                Describe(records, i, info);
                return lc::kNoErr;
            }
        if (name == ResText(kNoneMasterString)) {
            // Only the ids are set for "None"; the margins, columns and indexes keep whatever the
            // caller had in them.
            info->leftId = info->rightId = kNoneMasterId;
            return lc::kNoErr;
        }
        // The document master goes by the name its list entry shows whatever its records
        // hold: they are the list's first two.
        if (name == ResText(kDocumentMasterString) && records.size() >= 2) {
            Describe(records, 1, info);
            return lc::kNoErr;
        }
        return lc::Fail(kErrMasterNotFound);
    }
    std::int32_t at = IndexOfId(records, info->leftId);
    if (at < 0)
        return lc::Fail(kErrMasterNotFound);
    // The id may be that of either record. Describe wants the second one, so the id of a first
    // record is moved on by one, and the check below catches a first record that ends the list.
    if (!IsSecondRecord(records[static_cast<std::size_t>(at)]))
        ++at;
    if (at >= static_cast<std::int32_t>(records.size()))
        return lc::Fail(kErrMasterNotFound);
    Describe(records, static_cast<std::size_t>(at), info);
    return lc::kNoErr;
}

// Gives the pages of the spread on screen. On facing pages an odd page pairs with the even one
// before it: page 3 gives 2-3, and so does page 2. A partner outside the publication is left out,
// so page 1 of a publication that starts at 1 gives 1-1, and a last page 4 gives 4-4. On a master
// page the answer is the first page alone.
void CurrentMasterRange(std::int32_t* first, std::int32_t* last)
{
    const DEFAULTSREC& s = CurrentPub().settings;
    std::int32_t page = s.currentPage;
    const std::int32_t lowest = s.firstPageNumber;
    const std::int32_t highest = s.firstPageNumber + s.pageCount - 1;
    if (IsOnMasterPage(s))
        page = lowest;
    *first = *last = page;
    // Both low option bits must be set for pages to be paired; either one alone gives single
    // pages.
    const bool facing = (s.options & 3) == 3;
    if (!facing || IsOnMasterPage(s))
        return;
    if ((page & 1) != 0 && page - 1 >= lowest)
        *first = page - 1;
    else if ((page & 1) == 0 && page + 1 <= highest)
        *last = page + 1;
}

lc::ErrCode GetCurrentMasterInfo(MasterInfo* info)
{
    std::memset(info, 0, sizeof *info);
    std::vector<MasterPageRecord> records;
    if (lc::ErrCode err = ReadCurrentMasters(&records); err != lc::kNoErr)
        return err;
    const DocumentState& g = CurrentPub();
    const bool onMaster = IsOnMasterPage(g.settings);
    // While a master is being edited its own id is used, otherwise that of the master on the
    // current page. A page showing "None" falls back to 2, the right id BuildMasterList first
    // gives the document master, so the dialog still has a layout to start from.
    const std::int32_t id = onMaster                        ? g.master.page.id
                            : g.page.masterId == kNoneMasterId ? 2
                                                               : g.page.masterId;
    std::int32_t at = IndexOfId(records, id);
    if (at >= 0 && !IsSecondRecord(records[static_cast<std::size_t>(at)]))
        ++at;
    if (at < 0 || at >= static_cast<std::int32_t>(records.size()))
        return lc::Fail(kErrMasterNotFound);
    Describe(records, static_cast<std::size_t>(at), info);
    if (onMaster) {
        // The page being edited may hold column changes not stored yet.
        const auto* page = reinterpret_cast<const std::uint8_t*>(&g.page);
        std::memcpy(&info->leftColumns, page + 16, 2);
        std::memcpy(&info->rightColumns, page + 18, 2);
        std::memcpy(&info->leftGutter, page + 28, 2);
        std::memcpy(&info->rightGutter, page + 30, 2);
    }
    CurrentMasterRange(&info->firstPage, &info->lastPage);
    std::snprintf(info->rangeText, sizeof info->rangeText, "%d-%d",
                  static_cast<int>(info->firstPage), static_cast<int>(info->lastPage));
    return lc::kNoErr;
}

// Returns 0 when the menu cannot be created; otherwise the menu belongs to the caller.
// `checkedPos` may be null, and then no item is checked.
HMENU BuildMasterPopupMenu(std::int32_t* checkedPos)
{
    if (checkedPos)
        *checkedPos = -1;
    std::vector<MasterListEntry> list;
    lc::IgnoreCode(BuildMasterList(0, -1, &list), "without the list: the fixed entries");
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return 0;
    const DocumentState& g = CurrentPub();
    const std::string current = g.page.masterId == kNoneMasterId ? ResText(kNoneMasterString)
                                                                 : MasterNameOf(g.master);
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Item 0, "None", is shown but greyed. It can still carry the check mark when the current
        // page has no master.
        UINT flags = MF_STRING;
        if (i == 0)
            flags |= MF_GRAYED;
        // A check goes only to the first matching name, because *checkedPos is no longer negative
        // after it.
        if (checkedPos && *checkedPos < 0 && list[i].name == current) {
            flags |= MF_CHECKED;
            *checkedPos = static_cast<std::int32_t>(i);
        }
        // The command id of an item is the right id of its master, so a choice can be turned back
        // into a master without its position.
        AppendMenuA(menu, flags, static_cast<UINT>(list[i].rightId), list[i].name.c_str());
    }
    return menu;
}

// An index other than -1 takes precedence over the id, except that kNoneMasterId is answered first
// and needs no list. `name` must have room for kMasterNameField bytes and is left as it was on
// failure.
lc::ErrCode GetMasterName(char* name, std::int32_t id, std::int32_t index)
{
    if (id == kNoneMasterId) {
        CopyMasterName(name, ResText(kNoneMasterString).c_str());
        return lc::kNoErr;
    }
    if (id == -1 && index == -1)
        return lc::Fail(kErrNoMasterGiven);
    std::vector<MasterPageRecord> records;
    if (lc::ErrCode err = ReadCurrentMasters(&records); err != lc::kNoErr)
        return err;
    const std::int32_t at = index != -1 ? index : IndexOfId(records, id);
    if (at < 0 || at >= static_cast<std::int32_t>(records.size()))
        return lc::Fail(kErrMasterNotFound);
    CopyMasterName(name, MasterNameOf(records[static_cast<std::size_t>(at)]).c_str());
    return lc::kNoErr;
}

// Trims the name in place and then tests it, so `name` is rewritten even when it is refused: "
// Chapter 1 " becomes "Chapter 1". `exceptId` is the id of either record of a master being
// renamed, whose own name is then no clash; -1 excludes nothing.
lc::ErrCode CheckMasterName(char* name, std::int32_t exceptId, bool ask, std::int32_t* replace)
{
    // The name is read within its 32-byte field.
    std::size_t start = 0;
    while (start < kMasterNameField && name[start] == ' ')
        ++start;
    std::string clean(name + start, strnlen(name + start, kMasterNameField - start));
    // A field filled to its last byte is cut by one character to leave room for the zero. Trailing
    // spaces go after this, so a cut that ends on a space loses it too.
    if (clean.size() > kMasterNameField - 1)
        clean.resize(kMasterNameField - 1);
    while (!clean.empty() && clean.back() == ' ')
        clean.pop_back();
    CopyMasterName(name, clean.c_str());
    lc::ErrCode err = lc::kNoErr;
    // An empty name, or one with a bracket at the outer edge, is refused before the list is read;
    // "A[1" passes this test, "[A" and "A1]" do not.
    if (clean.empty() || clean.front() == '[' || clean.back() == ']') {
        err = kErrMasterNameUnusable;
    } else {
        std::vector<MasterPageRecord> records;
        if (lc::ErrCode open = ReadCurrentMasters(&records); open != lc::kNoErr)
            return open;
        std::int32_t exceptA = -1, exceptB = -1;
        if (exceptId != -1) {
            const std::int32_t at = IndexOfId(records, exceptId);
            if (at >= 0) {
                // Both records of the excluded master are worked out from whichever one the id
                // names: an id at index 4, a first record, excludes 4 and 5.
                const std::int32_t second =
                    IsSecondRecord(records[static_cast<std::size_t>(at)]) ? at : at + 1;
                exceptB = second;
                exceptA = second - 1;
            }
        }
        if (clean == ResText(kNoneMasterString)) {
            err = kErrMasterNameReserved;
        } else {
            for (std::size_t i = 0; i < records.size(); ++i) {
                const auto index = static_cast<std::int32_t>(i);
                if (!IsSecondRecord(records[i]) || index == exceptA || index == exceptB)
                    continue;
                if (MasterNameOf(records[i]) == clean) {
                    // Index 1 is the second record of the document master, whose name cannot be
                    // taken over, so a clash with it is reserved and not merely in use. The
                    // comparison is exact, so names that differ in case are different names.
                    err = i == 1 ? kErrMasterNameReserved : kErrMasterNameInUse;
                    break;
                }
            }
        }
    }
    if (ask && err != lc::kNoErr) {
        const int query = err == kErrMasterNameReserved ? 64 : err == kErrMasterNameInUse ? 63 : 65;
        const int answer = QueryAlert(0, query, {AlertArg(clean.c_str())});
        // Agreeing to replace only sets *replace; the function still returns kErrMasterNameInUse.
        // The caller has to look at the flag before treating the code as a failure, and must set
        // it to 0 beforehand, since it is not cleared here.
        if (err == kErrMasterNameInUse && answer == 6 && replace)
            *replace = 1;
    }
    return err == lc::kNoErr ? err : lc::Fail(err);
}

namespace {

// The masters' namer: a name is free when the name check passes it.
class MasterNamer : public UniqueNamer {
public:
    // The check trims and cuts its own copy in `field`, and asks nothing of the user. A failure to
    // read the master list also counts as not free, so no name is handed out that could not be
    // checked.
    int IsNameUnused(const char* name) override
    {
        char field[kMasterNameField] = {};
        CopyMasterName(field, name);
        return CheckMasterName(field, -1, false, nullptr) == lc::kNoErr ? 1 : 0;
    }
};

}  // namespace

// `out` needs kMasterNameField bytes and is written only when a free name was found. A null base
// counts as an empty one.
bool MakeUniqueMasterName(const char* base, char* out)
{
    const std::string start(base ? base : "", base ? strnlen(base, kMasterNameField) : 0);
    MasterNamer namer;
    namer.SetBaseName(start.c_str());
    char name[UniqueNamer::kNameSize] = {};
    if (!namer.MakeUniqueName(name, sizeof name))
        return false;
    CopyMasterName(out, name);
    return true;
}

// Appends two records made from those of the document master, then puts the new ids and indexes
// into `info`, ready for CopyMasterObjects. The name is taken as given, so it should have passed
// CheckMasterName first.
lc::ErrCode CreateMasterFromInfo(MasterInfo* info)
{
    const DocumentState& g = CurrentPub();
    std::vector<MasterPageRecord> records;
    if (lc::ErrCode err = ReadCurrentMasters(&records); err != lc::kNoErr)
        return err;
    if (records.size() < 2)
        return lc::Fail(kErrMasterNotFound);
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(g.store, g.settings.masterListId, 1, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    const bool one = info->onePage != 0;
    std::int32_t ids[2] = {-1, -1};
    // The first record is appended before the second, which gives the neighbouring pair that
    // Describe and BuildMasterList count on.
    for (int side = 0; side < 2; ++side) {
        MasterPageRecord rec = records[static_cast<std::size_t>(side)];
        std::memset(rec.header, 0, sizeof rec.header);
        CopyMasterName(reinterpret_cast<char*>(rec.header), info->leftName);
        rec.kind = one ? (side == 0 ? kMasterKindSingle0 : kMasterKindSingle1)
                       : (side == 0 ? kMasterKindLeft : kMasterKindRight);
        // The copied record still names the object list of the document master. A new empty list
        // replaces it; otherwise the two masters would share their objects, and deleting one would
        // delete those of the other.
        std::int16_t objects = -1;
        if (lc::ErrCode err = NewStoreList(g.store, kSegmentRecordType, &objects);
            err != lc::kNoErr)
            return err;
        rec.page.objectListId = objects;
        rec.page.id = 0;   // a fresh id from the store
        if (HasLayout(*info))
            WriteLayout(&rec, *info);
        if (lc::ErrCode err = FSInsertBytes(list, -2, 1, 0, &rec); err != lc::kNoErr)
            return err;
        // The new record is the last element, and it is read back because its id is known only
        // after the insertion.
        const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
        std::uint8_t* element = nullptr;
        if (lc::ErrCode err = FSReadElement(list, count - 1, &element, nullptr); err != lc::kNoErr)
            return err;
        std::memcpy(&ids[side], element + offsetof(MasterPageRecord, page) + offsetof(PageRecord, id),
                    sizeof ids[side]);
        lc::IgnoreCode(FSReleaseElement(list), "read only");
    }
    info->leftId = ids[0];
    info->rightId = ids[1];
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    // The two appended records are the last ones: a list that grew from 6 to 8 gives indexes 6 and
    // 7.
    info->leftIndex = count - 2;
    info->rightIndex = count - 1;
    return lc::kNoErr;
}

// Finds the master by info.rightName, its present name, and gives it info.leftName, so a rename
// needs the two to differ. The layout is written even if it is all zeros, unlike in
// CreateMasterFromInfo, and its margins must be distances from the page edges.
lc::ErrCode ChangeMasterOptions(const MasterInfo& info)
{
    std::int32_t leftIndex = -1, rightIndex = -1;
    if (lc::ErrCode err = FindMasterByName(info.rightName, nullptr, nullptr, &leftIndex,
                                           &rightIndex);
        err != lc::kNoErr)
        return err;
    if (leftIndex < 0 || rightIndex < 0)
        return lc::Fail(kErrMasterNotFound);
    const DocumentState& g = CurrentPub();
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(g.store, g.settings.masterListId, 1, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    for (const std::int32_t index : {leftIndex, rightIndex}) {
        std::uint8_t* element = nullptr;
        if (lc::ErrCode err = FSReadElement(list, index, &element, nullptr); err != lc::kNoErr)
            return err;
        MasterPageRecord rec;
        std::memcpy(&rec, element, sizeof rec);
        // The document master keeps its name.
        if (index >= 2)
            CopyMasterName(reinterpret_cast<char*>(rec.header), info.leftName);
        WriteLayout(&rec, info);
        // The copy stops short of the end of the record by the size of the page id, so those last
        // bytes of the stored element are not rewritten.
        std::memcpy(element, &rec, sizeof rec - sizeof rec.page.id);
        lc::ErrCode err = FSMarkModified(list);
        lc::IgnoreCode(FSReleaseElement(list), "written");
        if (err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

// Gives pages `first` to `last` the left or right id of `info` by the side each page falls on. An
// id of -1 leaves the pages of that side as they are. Pages changed before a failure keep their
// new master.
lc::ErrCode ApplyMastersToPages(std::int32_t first, std::int32_t last, const MasterInfo& info)
{
    const DocumentState& g = CurrentPub();
    if (!g.store)
        return lc::Fail(lc::kErrRefused);
    HSTORELIST pages = 0;
    if (lc::ErrCode err = FSOpenList(g.store, g.settings.pageListId, 1, &pages); err != lc::kNoErr)
        return err;
    ListCloser closer(pages);
    const std::int32_t base = g.settings.firstPageNumber;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(pages));
    // Page numbers are turned into list indexes by taking off the first page number: with
    // numbering from 5, page 7 is element 2. Numbers outside the publication are passed over
    // without an error.
    for (std::int32_t n = std::max(first, base); n <= last && n - base < count; ++n) {
        const bool right = IsRightPageNum(&g.settings, n);
        const std::int32_t id = right ? info.rightId : info.leftId;
        if (id == -1)
            continue;
        std::uint8_t* element = nullptr;
        if (lc::ErrCode err = FSReadElement(pages, n - base, &element, nullptr); err != lc::kNoErr)
            return err;
        std::memcpy(element + offsetof(PageRecord, masterId), &id, sizeof id);
        lc::ErrCode err = FSMarkModified(pages);
        lc::IgnoreCode(FSReleaseElement(pages), "written");
        if (err != lc::kNoErr)
            return err;
        // The current page is also held in memory, apart from its stored record, so both must get
        // the id or they would disagree.
        if (n == g.settings.currentPage)
            CurrentPubChange()->page.masterId = id;
    }
    return lc::kNoErr;
}

namespace {

// Adds the stories of the text blocks in object list `listId` to `stories`, each once (a list
// that cannot be read adds nothing).
void AddTextBlockStories(HSTORE store, std::int16_t listId, std::vector<std::int32_t>* stories)
{
    HSTORELIST list = 0;
    if (FSOpenList(store, listId, 0, &list) != lc::kNoErr)
        return;
    ListCloser closer(list);
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint8_t* element = nullptr;
        if (FSReadElement(list, i, &element, nullptr) != lc::kNoErr)
            continue;
        SEGMENT seg;
        std::memcpy(&seg, element, sizeof seg);
        lc::IgnoreCode(FSReleaseElement(list), "read only");
        const std::int32_t id = seg.text.storyId;
        // Linked text blocks share a story id, so the search in `stories` keeps a story from being
        // deleted twice. Blocks marked deleted and ids of 0 or less are passed over.
        if (GetSegKind(seg) == kSegKindText && (seg.flags & kSegDeleted) == 0 && id > 0 &&
            std::find(stories->begin(), stories->end(), id) == stories->end())
            stories->push_back(id);
    }
}

}  // namespace

// Works in a fixed order: pages are moved to "None", then the two records are removed, then the
// stories and object lists they owned. A failure in the early steps therefore leaves no master
// removed, though some pages may already show none.
lc::ErrCode DeleteMasterByInfo(const MasterInfo& info)
{
    std::int32_t leftId = -1, rightId = -1, leftIndex = -1, rightIndex = -1;
    if (lc::ErrCode err = FindMasterByName(info.leftName, &leftId, &rightId, &leftIndex,
                                           &rightIndex);
        err != lc::kNoErr)
        return err;
    // "None" and the document master stay.
    if (leftIndex < 2 || rightIndex != leftIndex + 1)
        return lc::Fail(kErrMasterNotFound);
    MasterInfo none{};
    none.leftId = none.rightId = kNoneMasterId;
    const DocumentState& g = CurrentPub();
    // The pages that used it show no master.
    {
        HSTORELIST pages = 0;
        if (lc::ErrCode err = FSOpenList(g.store, g.settings.pageListId, 1, &pages);
            err != lc::kNoErr)
            return err;
        ListCloser closer(pages);
        const auto count = static_cast<std::int32_t>(FSGetListElementCount(pages));
        for (std::int32_t i = 0; i < count; ++i) {
            std::uint8_t* element = nullptr;
            if (lc::ErrCode err = FSReadElement(pages, i, &element, nullptr); err != lc::kNoErr)
                return err;
            std::int32_t id = 0;
            std::memcpy(&id, element + offsetof(PageRecord, masterId), sizeof id);
            lc::ErrCode err = lc::kNoErr;
            if (id == leftId || id == rightId) {
                std::memcpy(element + offsetof(PageRecord, masterId), &kNoneMasterId,
                            sizeof kNoneMasterId);
                err = FSMarkModified(pages);
            }
            lc::IgnoreCode(FSReleaseElement(pages), "written");
            if (err != lc::kNoErr)
                return err;
        }
    }
    if (g.page.masterId == leftId || g.page.masterId == rightId)
        CurrentPubChange()->page.masterId = kNoneMasterId;
    // The records are copied before the removal because leftIndex and rightIndex hold only for the
    // list as it is now; the object list ids are still needed afterwards.
    std::vector<MasterPageRecord> records;
    if (lc::ErrCode err = ReadCurrentMasters(&records); err != lc::kNoErr)
        return err;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(g.store, g.settings.masterListId, 1, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    if (lc::ErrCode err = FSChangeElements(list, 1, leftIndex, 2, 0, 0); err != lc::kNoErr)
        return err;
    // The master's text blocks take their stories with them (a story runs only through the
    // blocks of one master spread).
    std::vector<std::int32_t> stories;
    // The stories are gathered while the object lists still exist, since the text blocks in them
    // are the only place here that gives the story ids.
    for (const std::int32_t index : {leftIndex, rightIndex}) {
        const std::int16_t objects = records[static_cast<std::size_t>(index)].page.objectListId;
        if (objects > 0)
            AddTextBlockStories(g.store, objects, &stories);
    }
    const StoryServices* story = nullptr;
    if (!stories.empty() && GetServices(&story) == lc::kNoErr && story->deleteStory)
        for (const std::int32_t id : stories)
            lc::IgnoreCode(story->deleteStory(g.store, id), "an unused story left behind");
    // The master is already out of the list, so a list that cannot be deleted no longer makes the
    // whole operation fail.
    for (const std::int32_t index : {leftIndex, rightIndex}) {
        const std::int16_t objects = records[static_cast<std::size_t>(index)].page.objectListId;
        if (objects > 0)
            lc::IgnoreCode(FSDeleteList(g.store, objects), "an unused list left behind");
    }
    return lc::kNoErr;
}

// Copies the objects of both pages of one master to another. Both infos must hold current indexes,
// as GetMasterInfo and CreateMasterFromInfo leave them; creating a master appends its records, so
// the indexes of the source stay valid.
lc::ErrCode CopyMasterObjects(const MasterInfo& from, const MasterInfo& to)
{
    std::vector<MasterPageRecord> records;
    if (lc::ErrCode err = ReadCurrentMasters(&records); err != lc::kNoErr)
        return err;
    const auto count = static_cast<std::int32_t>(records.size());
    const std::int32_t indexes[2][2] = {{from.leftIndex, from.rightIndex},
                                        {to.leftIndex, to.rightIndex}};
    for (const auto& pair : indexes)
        for (const std::int32_t index : pair)
            if (index < 0 || index >= count)
                return lc::Fail(kErrMasterNotFound);
    // The first index picks the source (0) or the target (1), the second the side, so places[0]
    // and places[1] are each a left and right pair that can be passed on whole.
    PageObjectsPlace places[2][2]{};
    for (int side = 0; side < 2; ++side)
        for (int which = 0; which < 2; ++which) {
            const PageRecord& page = records[static_cast<std::size_t>(indexes[which][side])].page;
            places[which][side] = PageObjectsPlace{page.objectListId, page.id};
        }
    // A master without objects gives the copy nothing to take.
    std::uint32_t objects = 0;
    // Only the source pages are counted; a list id of 0 or less means that page has no list to
    // open.
    for (const PageObjectsPlace& place : places[0]) {
        if (place.listId <= 0)
            continue;
        HSTORELIST list = 0;
        if (lc::ErrCode err = FSOpenList(CurrentPub().store, place.listId, 0, &list);
            err != lc::kNoErr)
            return err;
        objects += FSGetListElementCount(list);
        lc::IgnoreCode(FSCloseList(list), "read only");
    }
    if (objects == 0)
        return lc::kNoErr;
    const EditServices* edit = nullptr;
    if (lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
        return err;
    return edit->copyItemsBetweenPages(places[0], places[1], 2);
}
