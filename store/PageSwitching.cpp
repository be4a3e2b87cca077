// Entering and leaving pages, and committing (the cycle is drawn in PageSwitching.h).
//
// Invariants:
//   1. Between pages every list handle of CurrentPub() is 0 and the scratch master id is -1;
//      on a page the page-object, master-object and publication lists are open.
//   2. A failed OpenPageLists leaves the publication between pages: every handle it or the
//      page opened is closed and cleared, and a scratch master list it built is deleted.
//   3. SavePageRecord writes the page record only when its 472 bytes differ, and
//      WriteDocumentRecord the state record only when its bytes differ: leaving an unchanged
//      page marks nothing changed.
//   4. OpenPageLists commits the store when it was clean on entry, so the upkeep done on entry
//      never counts as a change.
#include "store/PageSwitching.h"

#include "store/AutoPageTurner.h"
#include "store/DefaultsRecord.h"
#include "store/FrameMaintenance.h"
#include "store/Groups.h"
#include "store/Layers.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/Pasteboard.h"
#include "store/Predicates.h"
#include "store/PrivateData.h"
#include "store/Progress.h"
#include "store/PubContext.h"
#include "store/SaveClose.h"
#include "store/Scopes.h"
#include "store/Segment.h"
#include "store/SpreadMasters.h"
#include "store/StoreLists.h"
#include "store/services/ComposeServices.h"
#include "store/services/EditServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/PluginServices.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"

#include "platform/plugmgr/EventDispatch.h"

#include <cstddef>
#include <cstring>

namespace {

// With firstPageNumber 5 and pageCount 3 this is 7. With no pages it is one below firstPageNumber,
// which is why callers that clamp a target test the upper bound first and the lower bound last.
std::int32_t LastPage(const DEFAULTSREC& s) { return s.firstPageNumber + s.pageCount - 1; }

// Closes every list the current page holds and deletes the scratch master list.
void ClosePageHandles()
{
    CurrentPubChange change;
    DocumentState& g = *change;
    // The publication lists go as well as the object lists, so this is for leaving a page or
    // abandoning an entry. CloseObjectHandles is for turning from an open page to the next and
    // keeps the publication lists. The master object list may be open on the scratch list, so it
    // is closed before that list is deleted.
    for (HSTORELIST* list : {&g.pageObjects, &g.masterObjects, &g.frameContents, &g.fontList,
                             &g.colors, &g.inks, &g.ruleSets})
        lc::IgnoreCode(CloseStoreList(list), "nothing was written through it since its marks");
    if (g.scratchMasterListId != -1 && g.defaultsStore) {
        std::int16_t id = g.scratchMasterListId;
        lc::IgnoreCode(DeleteStoreList(g.defaultsStore, &id), "a scratch list of the defaults");
    }
    // Cleared whether or not the delete worked, so no later call tries to delete the same id
    // again.
    g.scratchMasterListId = -1;
}

// A page entered over a page still open: its object lists are closed and its scratch master
// list deleted first, so that no handle or list is lost.
void CloseObjectHandles()
{
    // Colors, inks, frame contents, fonts and rule sets stay open here; OpenIfClosed then finds
    // their handles set and reuses them.
    CurrentPubChange change;
    DocumentState& g = *change;
    lc::IgnoreCode(CloseStoreList(&g.pageObjects), "its changes were marked");
    lc::IgnoreCode(CloseStoreList(&g.masterObjects), "read only");
    if (g.scratchMasterListId != -1 && g.defaultsStore) {
        std::int16_t id = g.scratchMasterListId;
        lc::IgnoreCode(DeleteStoreList(g.defaultsStore, &id), "a scratch list of the defaults");
    }
    g.scratchMasterListId = -1;
}

// Opens list `id` into *slot writable unless it is open already; an id of -1 names no list.
lc::ErrCode OpenIfClosed(HSTORE store, std::int16_t id, HSTORELIST* slot)
{
    // An absent list is a success that leaves the slot at 0, so a caller cannot take kNoErr to
    // mean that the handle is open.
    if (*slot || id == -1)
        return lc::kNoErr;
    return OpenStoreList(store, id, 1, slot);
}

// Reads element `index` of list `id` (read-only) into `out`, `size` bytes.
lc::ErrCode ReadRecord(HSTORE store, std::int16_t id, std::int32_t index, void* out,
                       std::size_t size)
{
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, id, 0, &list); err != lc::kNoErr)
        return err;
    // Closes the list on every return below, including the range failure and a failed read.
    ListCloser closer(list);
    // An index equal to the count is already refused: with 4 records the last valid index is 3.
    if (index < 0 || index >= static_cast<std::int32_t>(FSGetListElementCount(list)))
        return lc::Fail(kErrStoreNoElement);
    std::uint8_t* element = nullptr;
    if (lc::ErrCode err = FSReadElement(list, index, &element, nullptr); err != lc::kNoErr)
        return err;
    // The record is copied out because the element is released and the list closed before the
    // caller looks at it. The caller passes the size of the record type the list holds; the size
    // is not compared with the element's here.
    std::memcpy(out, element, size);
    lc::IgnoreCode(FSReleaseElement(list), "read only");
    return lc::kNoErr;
}

// The number of records of list `id`; the store's code when the list cannot be opened.
lc::ErrCode CountOfList(HSTORE store, std::int16_t id, std::int32_t* count)
{
    *count = 0;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, id, 0, &list); err != lc::kNoErr)
        return err;
    *count = static_cast<std::int32_t>(FSGetListElementCount(list));
    lc::IgnoreCode(FSCloseList(list), "read only");
    return lc::kNoErr;
}

// *index the index of record `id` in the master list, -1 when it is not there; the store's
// code when the list cannot be opened.
lc::ErrCode MasterIndexOfId(HSTORE store, std::int16_t mastersId, std::int32_t id,
                            std::int32_t* index)
{
    *index = -1;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, mastersId, 0, &list); err != lc::kNoErr)
        return err;
    *index = FSIndexOfId(list, id);
    lc::IgnoreCode(FSCloseList(list), "read only");
    return lc::kNoErr;
}

// Step 4 of entering: the master page record n (adjusted) becomes current.
lc::ErrCode EnterMasterRecord(std::int16_t* n)
{
    const DocumentState& g = CurrentPub();
    const DEFAULTSREC& s = g.settings;
    const bool twoSided = IsDoubleSided(s);
    const bool rtl = IsRightToLeft(s);
    std::int32_t count = 0;
    if (lc::ErrCode err = CountOfList(g.store, s.masterListId, &count); err != lc::kNoErr)
        return err;
    // An empty list has to end here, since the clamp to count - 1 further down would otherwise
    // give index -1.
    if (count <= 0)
        return lc::Fail(kErrStoreNoElement);
    // A master page number (the page icon bar's) names the master at that place in the list.
    std::int32_t index = *n >= kFirstMasterPageNumber ? *n - kFirstMasterPageNumber : *n;
    // An index outside the list falls back to 1, not to 0; the steps below then fit that to the
    // page layout and to a list of one record.
    if (index >= count || index < 0)
        index = 1;
    // A single-sided publication uses one of the first two records: index 0 when it runs right to
    // left, index 1 otherwise. Indexes of 2 and above pass through unchanged.
    if (rtl) {
        if (index == 1 && !twoSided)
            index = 0;
    } else if (index == 0 && !twoSided) {
        index = 1;
    }
    // With a single master in the list, the index 1 chosen above becomes 0.
    if (index >= count)
        index = count - 1;
    MasterPageRecord record{};
    if (lc::ErrCode err = ReadRecord(g.store, s.masterListId, index, &record, sizeof record);
        err != lc::kNoErr)
        return err;
    // A kMasterKindSingle0 record gives way to its successor. A kMasterKindLeft record does so
    // when the publication is single-sided and left to right, or two-sided with facing pages; it
    // stays current when single-sided and right to left, or two-sided without facing pages.
    const bool takeNext = record.kind == kMasterKindSingle0 ||
                          (record.kind == kMasterKindLeft && (!twoSided || IsFacing(s)) &&
                           (!rtl || twoSided));
    // At the end of the list there is no successor, and the record already read stays current.
    if (takeNext && index + 1 < count) {
        ++index;
        if (lc::ErrCode err = ReadRecord(g.store, s.masterListId, index, &record, sizeof record);
            err != lc::kNoErr)
            return err;
    }
    // The state is changed only after the last read has succeeded. On a master the current page is
    // the page part of the master record, so edits go to the page copy and SavePageRecord writes
    // that copy back into the master list. The number handed back is a list index, no longer a
    // master page number.
    CurrentPubChange change;
    change->master = record;
    change->page = record.page;
    *n = static_cast<std::int16_t>(index);
    return lc::kNoErr;
}

// Step 5 of entering: the page record n (adjusted) and its master become current; *listId the
// master object list the page shows and *scratch whether it is a scratch list.
lc::ErrCode EnterPageRecord(std::int16_t* n, std::int16_t* listId, bool* scratch)
{
    const DocumentState& g = CurrentPub();
    const DEFAULTSREC& s = g.settings;
    const bool twoSided = IsDoubleSided(s);
    const bool facing = IsFacing(s);
    const bool rtl = IsRightToLeft(s);
    std::int32_t page = *n;
    if (page < s.firstPageNumber)
        page = s.firstPageNumber;
    // With facing pages a spread is entered by its odd page, so a request for 4 becomes 5. This
    // can step past the end, which the count check below catches.
    if (facing && (page & 1) == 0)
        page += 1;
    std::int32_t count = 0;
    if (lc::ErrCode err = CountOfList(g.store, s.pageListId, &count); err != lc::kNoErr)
        return err;
    // With pages 1 to 4 facing, a request for 4 has become 5; 5 - 1 = 4 is not below the count of
    // 4, so the page falls back to 4. An even page is therefore possible here even with facing
    // pages, when it is the last one.
    if (page - s.firstPageNumber >= count)
        page = LastPage(s);
    PageRecord record{};
    if (lc::ErrCode err = ReadRecord(g.store, s.pageListId, page - s.firstPageNumber, &record,
                                     sizeof record);
        err != lc::kNoErr)
        return err;
    CurrentPubChange()->page = record;

    std::int32_t m = record.masterId;
    if (m == kNoMasterPageId) {
        CurrentPubChange change;
        PageRecord& part = change->master.page;
        part = record;
        part.flags = static_cast<std::uint16_t>(part.flags | kPageIsMaster);
        part.objectListId = -1;
        part.masterId = -1;
        part.id = kNoMasterPageId;
    } else if (m != -1) {
        // Right-to-left spreads take the right-hand master of the pair. Both ids start at m, so an
        // id the call leaves alone still names the page's own master.
        if (rtl && twoSided && facing) {
            std::int32_t l = m;
            std::int32_t r = m;
            GetSpreadMasterIds(m, true, &l, &r);
            m = r;
        }
        std::int32_t index = -1;
        if (lc::ErrCode err = MasterIndexOfId(g.store, s.masterListId, m, &index);
            err != lc::kNoErr)
            return err;
        // A master id that is no longer in the list falls back to the first master record instead
        // of failing the entry.
        if (index < 0)
            index = 0;
        MasterPageRecord master{};
        if (lc::ErrCode err = ReadRecord(g.store, s.masterListId, index, &master, sizeof master);
            err != lc::kNoErr)
            return err;
        // For this kind in a right-to-left publication, the right-hand partner replaces the record
        // just read. When the partner is the same master or is not in the list, the record already
        // read is kept.
        if (master.kind == kMasterKindSingle1 && rtl) {
            std::int32_t l = m;
            std::int32_t r = m;
            GetSpreadMasterIds(m, true, &l, &r);
            std::int32_t other = -1;
            if (lc::ErrCode err = MasterIndexOfId(g.store, s.masterListId, r, &other);
                err != lc::kNoErr)
                return err;
            if (r != m && other >= 0)
                if (lc::ErrCode err =
                        ReadRecord(g.store, s.masterListId, other, &master, sizeof master);
                    err != lc::kNoErr)
                    return err;
        }
        CurrentPubChange()->master = master;
    }

    *listId = g.master.page.objectListId;
    *scratch = false;
    // Read through g only now, after the master was stored above, so the kind and object list are
    // those of the master just chosen.
    const std::uint16_t kind = g.master.kind;
    // With facing pages, an odd first page stands alone: if firstPageNumber is 1, page 1 is not a
    // spread but page 3 is. If firstPageNumber is 2, a request for 2 has become 3, which is a
    // spread. The second half adds the right-to-left first page under a kMasterKindSingle1 master.
    const bool spread = (twoSided && facing &&
                         !(page == s.firstPageNumber && (s.firstPageNumber & 1) != 0)) ||
                        (kind == kMasterKindSingle1 && page == s.firstPageNumber && rtl);
    bool built = false;
    if (spread) {
        std::int32_t l = -1;
        std::int32_t r = -1;
        std::int32_t ml = -1;
        std::int32_t mr = -1;
        // The pair is asked for twice, once by the page's id and once by its master's id. If both
        // answers agree, the master's own list can be shown as it is. A scratch list is built when
        // they differ, when neither side has a master, or when the master is of kind
        // kMasterKindSingle1.
        GetSpreadMasterIds(record.id, false, &l, &r);
        GetSpreadMasterIds(m, true, &ml, &mr);
        if (l != ml || r != mr || (l == kNoMasterPageId && r == kNoMasterPageId) ||
            kind == kMasterKindSingle1) {
            std::int16_t id = -1;
            // l goes in by address, so the composition below uses whatever value this call leaves
            // in it.
            if (lc::ErrCode err = BuildSpreadMasterList(g.defaultsStore, &l, r, &id);
                err != lc::kNoErr)
                return err;
            // The id is recorded before the composition can fail, so that ClosePageHandles finds
            // the scratch list and deletes it when the entry is abandoned.
            CurrentPubChange()->scratchMasterListId = id;
            *listId = id;
            *scratch = true;
            built = true;
            // Composition is left out for a last page with an even number, such as page 4 of pages
            // 1 to 4, unless its master is of kind kMasterKindLeft. The scratch list is still the
            // one shown.
            if (!(page == LastPage(s) && (page & 1) == 0 && kind != kMasterKindLeft))
                if (lc::ErrCode err = ComposeSpreadMaster(record.id, rtl ? r : l, rtl);
                    err != lc::kNoErr)
                    return err;
        }
    }
    if (!built) {
        // With no master list to show, an empty one is made in the defaults store, so that
        // EnterPage has a list to open and the publication's own store gains none.
        if (*listId == -1) {
            std::int16_t id = -1;
            if (lc::ErrCode err = NewStoreList(g.defaultsStore, kSegmentRecordType, &id);
                err != lc::kNoErr)
                return err;
            CurrentPubChange()->scratchMasterListId = id;
            *listId = id;
            *scratch = true;
        } else if (twoSided && kind == kMasterKindSingle1 && (page & 1) == 0) {
            std::int32_t index = -1;
            if (lc::ErrCode err = MasterIndexOfId(g.store, s.masterListId, m, &index);
                err != lc::kNoErr)
                return err;
            // A master at index 0, or one not found, has no record before it and keeps its own
            // list.
            if (index > 0) {
                MasterPageRecord before{};
                if (lc::ErrCode err = ReadRecord(g.store, s.masterListId, index - 1, &before,
                                                 sizeof before);
                    err != lc::kNoErr)
                    return err;
                *listId = before.page.objectListId;
            }
        }
    }
    *n = static_cast<std::int16_t>(page);
    return lc::kNoErr;
}

// The services one entry calls, gathered once so that EnterPage need not fetch any or handle a
// missing one halfway through.
struct EntryServices {
    const ShellServices* shell = nullptr;
    const ViewServices* view = nullptr;
    const ComposeServices* compose = nullptr;
    const PaletteServices* palettes = nullptr;
    const PluginServices* plugins = nullptr;
};

// Run before OpenPageLists closes or opens anything, so a missing service ends the entry with the
// lists as they were.
lc::ErrCode GetEntryServices(EntryServices* out)
{
    if (lc::ErrCode err = GetServices(&out->shell); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = GetServices(&out->view); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = GetServices(&out->compose); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = GetServices(&out->palettes); err != lc::kNoErr)
        return err;
    return GetServices(&out->plugins);
}

// The stages of an entry, each one minor step of the progress record when it runs.
inline constexpr std::int32_t kEntryStages = 15;

// Opens the lists, brings the page up to date and then the view. It returns at the first failure
// without closing anything; OpenPageLists does the cleanup. The page and master object handles
// must already be closed, because their slots are filled here without a test.
lc::ErrCode EnterPage(std::int16_t n, std::int16_t newPlace, std::int16_t refreshIcons,
                      bool master, const EntryServices& sv, bool clean, PROGRESSREC* progress)
{
    // A record that was not started steps nothing; a cancel answers 6506.
    const auto stage = [progress] { return StepProgressRec(progress, 0, 1, 0); };
    {
        CurrentPubChange change;
        DocumentState& g = *change;
        const DEFAULTSREC& s = g.settings;
        // After SavePageRecord these slots are empty and the lists are opened again; when a page
        // is entered over an open one they are still set and are kept.
        if (lc::ErrCode err = OpenIfClosed(g.store, s.colorListId, &g.colors); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = OpenIfClosed(g.store, s.inkListId, &g.inks); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = OpenIfClosed(g.store, s.frameContentListId, &g.frameContents);
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = OpenIfClosed(g.store, s.fontListId, &g.fontList); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = OpenIfClosed(g.store, s.ruleSetListId, &g.ruleSets);
            err != lc::kNoErr)
            return err;
    }
    if (lc::ErrCode err = stage(); err != lc::kNoErr)
        return err;
    const DocumentState& g = CurrentPub();
    // A publication without pages can only show a master. The index chosen, 0 for right to left
    // and 1 otherwise, is the one EnterMasterRecord settles on for a single-sided publication.
    if (g.settings.pageCount == 0 && !master) {
        master = true;
        n = IsRightToLeft(g.settings) ? 0 : 1;
    }
    std::int16_t masterListId = -1;
    bool scratch = false;
    if (master) {
        if (lc::ErrCode err = EnterMasterRecord(&n); err != lc::kNoErr)
            return err;
        masterListId = g.master.page.objectListId;
    } else if (lc::ErrCode err = EnterPageRecord(&n, &masterListId, &scratch);
               err != lc::kNoErr) {
        return err;
    }
    if (lc::ErrCode err = stage(); err != lc::kNoErr)
        return err;
    {
        CurrentPubChange change;
        DocumentState& c = *change;
        if (lc::ErrCode err = OpenStoreList(c.store, c.page.objectListId, 1, &c.pageObjects);
            err != lc::kNoErr)
            return err;
        // A list id has meaning only in the store that made it: scratch lists were created in the
        // defaults store, other master lists belong to the publication. The master objects open
        // read-only, and SwitchPage reopens them writable for as long as it sorts them.
        if (lc::ErrCode err = OpenStoreList(scratch ? c.defaultsStore : c.store, masterListId, 0,
                                            &c.masterObjects);
            err != lc::kNoErr)
            return err;
        const PageRecord masterPart = c.master.page;
        // Guides and layout that the page does not keep for itself are taken from the master again
        // at each entry, so a changed master reaches its pages when they are next entered. The
        // copies go into the current page in memory; SavePageRecord later writes them if they
        // differ from the stored record.
        if (!PageKeepsOwnGuides(c.page))
            CopyMasterGuidesBySide(n, &c.page, masterPart);
        for (int side = 0; side < 2; ++side)
            if (!PageKeepsOwnLayout(c.page, side))
                lc::IgnoreCode(CopyPageInfoEntry(&c.page, side, masterPart, side),
                               "sides 0 and 1 are always copied");
    }
    if (lc::ErrCode err = stage(); err != lc::kNoErr)
        return err;
    // Reached only once the record is read and both object lists are open, so an entry that fails
    // earlier never sets the new number. On a master the number is the index in the master list,
    // which SavePageRecord relies on to find the record again.
    static_cast<void>(SetCurrentPageNumber(n, master));
    if (lc::ErrCode err = FitPasteboardObjects(g.settings.pasteboardListId); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = stage(); err != lc::kNoErr)
        return err;
    // The counterpart of MovePasteboardObjects in SavePageRecord: objects left on the pasteboard
    // join the page now open and so follow from page to page. They are fitted first, while still
    // in the pasteboard's own list.
    if (lc::ErrCode err = TakePasteboardObjects(g.settings.pasteboardListId, g.pageObjects);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = stage(); err != lc::kNoErr)
        return err;
    // Runs after the pasteboard objects have joined the page, so their frames are in the list as
    // well.
    if (lc::ErrCode err = RepairPageFrames(); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = stage(); err != lc::kNoErr)
        return err;
    // The recomposition's own progress stands for a part of one step.
    if (progress->active)
        lc::IgnoreCode(SetProgressRatio(32, 100), "the shell's table was asked for above");
    sv.view->pushWindowDC();
    // The result is held and not returned at once, because popWindowDC must match the push on
    // failure too. Group bounds are updated only after a successful recomposition, which can
    // change the sizes they depend on.
    lc::ErrCode err = sv.compose->recomposeStories(0);
    if (err == lc::kNoErr) {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        err = UpdateGroupBounds(&ctx, 0, nullptr);
    }
    sv.view->popWindowDC();
    if (err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = stage(); err != lc::kNoErr)
        return err;
    if (newPlace) {
        // The view kept with the page is two little-endian 16-bit words at bytes 4 and 6 of its
        // record. Script recording is paused around the call so that restoring the view is not
        // recorded as a command.
        const std::uint8_t* page = PageBytes(g.page);
        sv.plugins->suspendScriptRecording();
        sv.view->setViewSize(static_cast<std::int16_t>(lc::LoadLE16(page + 4)),
                             static_cast<std::int16_t>(lc::LoadLE16(page + 6)), 0);
        sv.plugins->resumeScriptRecording();
    }
    if (lc::ErrCode err = stage(); err != lc::kNoErr)
        return err;
    // An ordinary page passes its own number. A master passes one of two icon numbers:
    // kFirstMasterPageNumber for a left master or a single-sided right-to-left publication, and
    // one more than that otherwise.
    if (refreshIcons) {
        std::int16_t number = n;
        if (master)
            number = (g.master.kind == kMasterKindLeft ||
                      (!IsDoubleSided(g.settings) && IsRightToLeft(g.settings)))
                         ? kFirstMasterPageNumber
                         : static_cast<std::int16_t>(kFirstMasterPageNumber + 1);
        sv.view->refreshPageIconBar(number);
        sv.palettes->syncMasterPaletteToPage();
    }
    // This comes last so that it covers all the upkeep above. A store that already had changes is
    // not committed, because that would save the user's pending edits merely by turning a page.
    if (clean)
        return FSCommit(g.store);
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode OpenPageLists(std::int16_t n, std::int16_t newPlace, std::int16_t refreshIcons,
                          std::int16_t master, std::int16_t /*unused*/)
{
    EntryServices sv;
    if (lc::ErrCode err = GetEntryServices(&sv); err != lc::kNoErr)
        return err;
    // Must be asked before the entry starts: by the end, the entry's own upkeep could make the
    // store look changed.
    const bool clean = FSHasChanges(CurrentPub().store) == 0;
    // Inside a long operation's indicator a page turned to shows its own steps.
    PROGRESSREC progress{};
    lc::ErrCode err = lc::kNoErr;
    // When any of these tests fails, the record stays zeroed and the entry runs without showing
    // steps of its own.
    if (newPlace && sv.shell->isProgressShown() && sv.shell->pollProgressCancel())
        err = StartProgressRec(0, kEntryStages, 0, 0, &progress);
    if (err == lc::kNoErr) {
        CloseObjectHandles();
        err = EnterPage(n, newPlace, refreshIcons, master != 0, sv, clean, &progress);
    }
    // Ends the record on success and failure alike. Its own error counts only when the entry had
    // none, and then the page just entered is closed again below.
    const lc::ErrCode ended = EndProgressRec(&progress);
    if (err == lc::kNoErr)
        err = ended;
    if (err != lc::kNoErr)
        ClosePageHandles();
    return err;
}

// Ends whatever the current tool has in progress while the page's lists are still open. A null
// toolState counts as state 0, for which only the selection's story is closed.
lc::ErrCode EndToolActionForPageSwitch(std::int16_t* toolState)
{
    const EditServices* edit = nullptr;
    if (lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
        return err;
    // The state is copied before the first call, so both tests below use the state on entry even
    // if a call changes *toolState.
    const std::int16_t state = toolState ? *toolState : 0;
    edit->closeSelectionStory();
    if (state == 4)
        edit->leaveTextEdit();
    // True for the odd states from 7 to 29 and for 39: states 7, 9 and 29 deselect, while 5, 8 and
    // 28 do not. A null toolState cannot get here, since it counts as 0.
    if (((state & 1) != 0 && state >= 7 && state <= 29) || state == 39)
        edit->deselectSegments(toolState, 1, -1);
    return lc::kNoErr;
}

// Leaves the page: writes its record, hands its pasteboard objects back and closes its lists.
// After success the publication is between pages and the caller must enter one. An error before
// ClosePageHandles returns with the lists still open.
lc::ErrCode SavePageRecord(std::int16_t* toolState)
{
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    // Comes before the comparison below, so that changes made by ending the tool's action are in
    // the page when it is compared and written.
    if (lc::ErrCode err = EndToolActionForPageSwitch(toolState); err != lc::kNoErr)
        return err;
    const DocumentState& g = CurrentPub();
    const DEFAULTSREC& s = g.settings;
    const bool onMaster = IsOnMasterPage(s);
    {
        HSTORELIST list = 0;
        // On a master, currentPage is already the index in the master list; on an ordinary page it
        // is a page number and has to be converted.
        const std::int16_t id = onMaster ? s.masterListId : s.pageListId;
        const std::int32_t index = onMaster ? s.currentPage : PageNumberToIndex(s.currentPage);
        if (lc::ErrCode err = FSOpenList(g.store, id, 1, &list); err != lc::kNoErr)
            return err;
        ListCloser closer(list);
        std::uint8_t* element = nullptr;
        if (lc::ErrCode err = FSReadElement(list, index, &element, nullptr); err != lc::kNoErr)
            return err;
        // A master record wraps the page record, so only the embedded part is compared and
        // written; the master's other fields, such as its kind, stay as stored.
        std::uint8_t* part = onMaster ? element + offsetof(MasterPageRecord, page) : element;
        if (std::memcmp(part, &g.page, sizeof(PageRecord)) != 0) {
            std::memcpy(part, &g.page, sizeof(PageRecord));
            if (lc::ErrCode err = MarkListDirty(list); err != lc::kNoErr) {
                // ListCloser closes the list but the element is released by hand, so this early
                // return needs its own release.
                lc::IgnoreCode(FSReleaseElement(list), "the element read above");
                return err;
            }
        }
        lc::IgnoreCode(FSReleaseElement(list), "the element read above");
        // Without an open object list, as when the publication is already between pages, there are
        // no groups or flags to refresh, but the page record above is still compared.
        if (g.pageObjects) {
            PUBCONTEXT ctx{};
            GetPubContext(&ctx);
            if (lc::ErrCode err = RefreshGroups(&ctx, nullptr, 2); err != lc::kNoErr)
                return err;
            if (lc::ErrCode err = SyncContentPasteboardFlags(g.pageObjects); err != lc::kNoErr)
                return err;
        }
    }
    if (g.pageObjects) {
        // Must run while the page's object list is open, because ClosePageHandles clears the
        // handle. The objects moved here are taken up again by the next EnterPage.
        if (lc::ErrCode err = MovePasteboardObjects(s.pasteboardListId, g.pageObjects,
                                                    &AsStorePredicate<IsSegOnPasteBdInPlace>);
            err != lc::kNoErr)
            return err;
    }
    ClosePageHandles();
    // A wrap change made on a master is applied to the ordinary pages after the master itself is
    // saved and closed. With no pages, LastPage lies below firstPageNumber and the range is empty.
    // The pending values are cleared in either case, so they are applied at most once.
    if (onMaster && s.pendingWrapKind != 0) {
        const std::int32_t a = PageNumberToIndex(s.firstPageNumber);
        const std::int32_t b = PageNumberToIndex(LastPage(s));
        if (b >= a)
            tools->applyMasterWraps(a, b, s.pendingWrapKind, &s.pendingWrapRect);
        CurrentPubChange change;
        change->settings.pendingWrapKind = 0;
        change->settings.pendingWrapRect = ShortRect{0, 0, 0, 0};
    }
    return lc::kNoErr;
}

// Saves or commits the page being left, enters the requested one, then puts the objects in layer
// order. The error is carried in err from one stage to the next, and a failure skips the stages
// after it.
lc::ErrCode SwitchPage(std::int16_t* toolState, std::int16_t page, std::int16_t newPlace,
                       std::int16_t commitFirst, std::int16_t refreshIcons, std::int16_t master)
{
    const HyperlinkServices* links = nullptr;
    const PaletteServices* palettes = nullptr;
    if (lc::ErrCode err = GetServices(&links); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = GetServices(&palettes); err != lc::kNoErr)
        return err;
    const DocumentState& g = CurrentPub();
    // Both are copies, since g shows the new page once the entry has run, and the old place is
    // needed for comparison and for going back.
    const std::int16_t old = g.settings.currentPage;
    const bool oldMaster = IsOnMasterPage(g.settings);
    // From here until the matching reset no statement returns, so the suppression is lifted on
    // every outcome. The service lookups, which can return early, come before it for that reason.
    links->setHyperlinkRefreshSuppressed(1);
    const bool placeChanged = old != page || oldMaster != (master != 0);
    std::int16_t single = -1;
    if (oldMaster && g.master.kind == kMasterKindSingle1)
        single = old;
    // A thread link in progress does not survive entering or leaving a master. State 39 becomes 7,
    // which still passes the deselect test of EndToolActionForPageSwitch, being odd and within 7
    // to 29.
    if (oldMaster || master) {
        CurrentPubChange()->flow.threadLinkSource = kClearedSegRef;
        if (toolState && *toolState == 39)
            *toolState = 7;
    }
    bool sidesAside = false;
    std::int16_t shownLeft = 0;
    std::int16_t shownRight = 0;
    lc::ErrCode err = lc::kNoErr;
    // Leaving a kMasterKindSingle1 master takes two saves. The first stores the master so that its
    // partner can be updated from the stored record; the second, in the common path below, applies
    // any pending wrap. Clearing the pending kind keeps the first save from applying it, and the
    // rectangle survives because SavePageRecord resets it only together with a nonzero kind.
    if (single != -1 && placeChanged) {
        const std::uint16_t kind = g.settings.pendingWrapKind;
        CurrentPubChange()->settings.pendingWrapKind = 0;
        err = SavePageRecord(toolState);
        if (err == lc::kNoErr)
            err = OpenPageLists(g.settings.currentPage, 0, 0, IsOnMasterPage(g.settings), 1);
        if (err == lc::kNoErr) {
            palettes->updateMasterPartner(single);
            if (kind != 0) {
                CurrentPubChange change;
                DocumentState& c = *change;
                c.settings.pendingWrapKind = 3;
                // The flags for the two sides are set aside while the wrap is applied as if only
                // the right page were shown, and are put back before the new page is entered.
                shownLeft = c.leftPageAbsent;
                shownRight = c.rightPagePresent;
                sidesAside = true;
                c.leftPageAbsent = 0;
                c.rightPagePresent = 1;
                // Moves the rectangle's left edge back by the width of the left page: with
                // leftPage from 0 to 600, a left of 700 becomes 100.
                if (IsDoubleSided(c.settings))
                    c.settings.pendingWrapRect.left = static_cast<std::int16_t>(
                        c.settings.pendingWrapRect.left + c.settings.leftPage.left -
                        c.settings.leftPage.right);
            }
        }
    }
    if (err == lc::kNoErr) {
        links->setHyperContentHold(1);
        // Either call leaves the publication between pages on success, which is what the entry
        // below expects. The hold is released whatever the result.
        err = commitFirst ? CommitPub(toolState) : SavePageRecord(toolState);
        links->setHyperContentHold(0);
    }
    if (err == lc::kNoErr) {
        if (sidesAside) {
            CurrentPubChange change;
            change->leftPageAbsent = shownLeft;
            change->rightPagePresent = shownRight;
        }
        // A position is recorded only for a real move that was asked for as a new place; reloading
        // the same page adds nothing to the history.
        if (newPlace && placeChanged)
            links->pushHistoryPosition();
        err = OpenPageLists(page, newPlace, refreshIcons, master, 1);
        // When the new page cannot be entered, the old one is opened again so that the user still
        // has a page. The first error is kept in err, so the caller learns that the turn failed
        // and the sorting below is skipped. After kErrStoreFailed there is no second attempt.
        if (err != lc::kNoErr && err != kErrStoreFailed)
            lc::IgnoreCode(OpenPageLists(old, newPlace, refreshIcons, oldMaster, 1),
                           "the entry's own error is answered");
    }
    if (err == lc::kNoErr) {
        if (IsOnMasterPage(g.settings)) {
            err = ReorderObjectsByLayer(g.pageObjects);
        } else {
            CurrentPubChange change;
            // A composite master view lives in the defaults store and is built in order; a
            // page without a master has no master list to sort.
            if (change->scratchMasterListId == -1 && change->master.page.objectListId != -1) {
                // The list is open read-only, so it is reopened writable for the sort and then
                // read-only again even if the sort failed. The error of the sort takes precedence
                // over that of the reopening.
                err = OpenMasterListWritable(&change->masterObjects);
                if (err == lc::kNoErr)
                    err = ReorderObjectsByLayer(change->masterObjects);
                const lc::ErrCode reopened = OpenMasterListReadOnly(&change->masterObjects);
                if (err == lc::kNoErr)
                    err = reopened;
            }
            // A request for one sort on the next entry: the flag is dropped from the current page
            // once the sort has been tried, and the next SavePageRecord sees the difference and
            // stores it.
            if (err == lc::kNoErr && (change->page.flags & kPageResortByLayer) != 0) {
                err = ReorderObjectsByLayer(change->pageObjects);
                change->page.flags = static_cast<std::uint16_t>(change->page.flags &
                                                                ~kPageResortByLayer);
            }
        }
    }
    links->setHyperlinkRefreshSuppressed(0);
    // Runs only after the suppression has been lifted, and only for tool states 28, 36 and 37 at a
    // new place.
    if (err == lc::kNoErr && newPlace && toolState &&
        (*toolState == 28 || *toolState == 36 || *toolState == 37))
        err = links->refreshHyperlinkState();
    return err;
}

lc::ErrCode ReloadCurPage()
{
    // While the list is busy or reloading is suppressed, the call does nothing and answers
    // success, so success does not prove that the page was reloaded.
    if (IsOpenPubListBusy() || IsPageReloadSuppressed())
        return lc::kNoErr;
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    // A local copy of the tool state: changes the switch makes to it, such as 39 becoming 7, stay
    // in this call.
    std::int16_t state = tools->toolState();
    const DEFAULTSREC& s = CurrentPub().settings;
    // Switching to the same place with commitFirst set commits the publication and then enters the
    // page afresh, without a history entry, a change of view size or an icon refresh.
    return SwitchPage(&state, s.currentPage, 0, 1, 0, IsOnMasterPage(s) ? 1 : 0);
}

namespace {

// The store's root list, whose element 0 is the state record; kErrStoreWrongType (the list
// closed) when its records are too small to hold one.
lc::ErrCode OpenStateRecordList(HSTORE store, std::int16_t writable, HSTORELIST* root)
{
    if (lc::ErrCode err = FSOpenList(store, FSRootListId(store), writable, root);
        err != lc::kNoErr)
        return err;
    // Both callers copy or compare sizeof(DEFAULTSREC) bytes of element 0, so a shorter element
    // would be overrun.
    if (FSGetListElementSize(*root) < sizeof(DEFAULTSREC)) {
        lc::IgnoreCode(CloseStoreList(root), "nothing was read through it");
        return lc::Fail(kErrStoreWrongType);
    }
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode LoadPubStateRecord()
{
    HSTORELIST root = 0;
    if (lc::ErrCode err = OpenStateRecordList(CurrentPub().store, 0, &root); err != lc::kNoErr)
        return err;
    ListCloser closer(root);
    std::uint8_t* element = nullptr;
    if (lc::ErrCode err = FSReadElement(root, 0, &element, nullptr); err != lc::kNoErr)
        return err;
    // Replaces the whole settings record in memory, including any change not yet written with
    // WriteDocumentRecord.
    std::memcpy(&CurrentPubChange()->settings, element, sizeof(DEFAULTSREC));
    lc::IgnoreCode(FSReleaseElement(root), "the element read above");
    return lc::kNoErr;
}

lc::ErrCode WriteDocumentRecord()
{
    const DocumentState& g = CurrentPub();
    HSTORELIST root = 0;
    if (lc::ErrCode err = OpenStateRecordList(g.store, 1, &root); err != lc::kNoErr)
        return err;
    ListCloser closer(root);
    std::uint8_t* element = nullptr;
    // A store whose root list is still empty gets its state record here; the comparison below then
    // fills it from the settings.
    if (FSGetListElementCount(root) == 0) {
        if (lc::ErrCode err = FSInsertElements(root, -2, 1, 1, &element); err != lc::kNoErr)
            return err;
    } else if (lc::ErrCode err = FSReadElement(root, 0, &element, nullptr); err != lc::kNoErr) {
        return err;
    }
    // Held until the element is released, so a failed MarkListDirty does not leave it in use.
    lc::ErrCode err = lc::kNoErr;
    if (std::memcmp(element, &g.settings, sizeof(DEFAULTSREC)) != 0) {
        std::memcpy(element, &g.settings, sizeof(DEFAULTSREC));
        err = MarkListDirty(root);
    }
    lc::IgnoreCode(FSReleaseElement(root), "the element read above");
    return err;
}

// Saves the page, writes the state record and saves the store. After success no page is open, and
// the caller must enter one, as SwitchPage and CommitPubCheckpoint do.
lc::ErrCode CommitPub(std::int16_t* toolState)
{
    const HyperlinkServices* links = nullptr;
    if (lc::ErrCode err = GetServices(&links); err != lc::kNoErr)
        return err;
    links->setLinkIdTracking(1);
    // While reloading is suppressed, only the page record is saved and the store is not. The
    // caller gets the same success code as for a full commit.
    if (IsPageReloadSuppressed())
        return SavePageRecord(toolState);
    {
        CurrentPubChange change;
        // Each full commit drops the marker and revert function of the one before. CommitPubMarked
        // and CommitPubCheckpoint therefore set theirs only after this function has returned.
        change->lastCommitMarker = 0;
        change->checkpointRevert = nullptr;
    }
    if (lc::ErrCode err = SavePageRecord(toolState); err != lc::kNoErr)
        return err;
    const DocumentState& g = CurrentPub();
    links->snapshotNavigationHistory();
    // The id and size go out as local copies and return to the settings only on success, so a
    // failed write leaves the settings unchanged. They must be stored before WriteDocumentRecord,
    // or the saved state record would not carry them.
    std::int16_t cmsListId = g.settings.type46ListId;
    std::uint32_t cmsSize = g.settings.reserved22;
    lc::ErrCode err = WriteCmsSettingsList(g.store, &cmsListId, &cmsSize);
    if (err == lc::kNoErr) {
        {
            CurrentPubChange change;
            change->settings.type46ListId = cmsListId;
            change->settings.reserved22 = cmsSize;
        }
        err = WriteDocumentRecord();
    }
    if (err == lc::kNoErr)
        err = FlushOpenPubFiles();
    if (err == lc::kNoErr)
        if (PDataManager* pdata = FindPDataManager())
            err = pdata->ReleasePDataLists(g.store);
    if (err == lc::kNoErr)
        err = links->saveHyperContent();
    if (err == lc::kNoErr)
        err = links->rebindPublicationHyperlinks();
    // Everything that writes to the store comes before this call; a failure in any earlier step
    // skips the save altogether.
    if (err == lc::kNoErr)
        err = FSSaveStore(g.store, 0, 0);
    if (err == lc::kNoErr)
        err = FSAfterSave(g.store);
    if (err == lc::kNoErr)
        return lc::kNoErr;
    // The page was closed by SavePageRecord, so after a failure it is entered again; otherwise the
    // publication would stay between pages with nothing open to work on.
    lc::IgnoreCode(OpenPageLists(g.settings.currentPage, 0, 1, IsOnMasterPage(g.settings), 1),
                   "the commit's own error is answered");
    return err;
}

lc::ErrCode CommitPubCheckpoint(std::int16_t* toolState, void (*revert)(std::int16_t*))
{
    // Both are read before the commit and passed on as values, to return to the same place
    // afterwards.
    const std::int16_t page = CurrentPub().settings.currentPage;
    const std::int16_t master = IsOnMasterPage(CurrentPub().settings) ? 1 : 0;
    if (lc::ErrCode err = CommitPub(toolState); err != lc::kNoErr)
        return err;
    // Set before the page is entered again, so the revert function is in place even if that entry
    // fails.
    CurrentPubChange()->checkpointRevert = revert;
    return OpenPageLists(page, 0, 0, master, 1);
}

lc::ErrCode CommitPubMarked(std::int16_t* toolState, std::uint32_t marker)
{
    const HyperlinkServices* links = nullptr;
    if (lc::ErrCode err = GetServices(&links); err != lc::kNoErr)
        return err;
    links->setHyperContentHold(1);
    const lc::ErrCode err = CommitPub(toolState);
    // The marker is set after the commit because CommitPub zeroes it on the way. No page is
    // entered here: after a full commit the caller finds the publication between pages.
    if (err == lc::kNoErr)
        CurrentPubChange()->lastCommitMarker = marker;
    links->setHyperContentHold(0);
    return err;
}

namespace {

// Announces a turn before anything has changed. The caller tests the answer with LCEventVetoed
// and, on a veto, returns it as its own result with the page untouched.
std::int32_t SendBeforeTurn(std::int16_t page, std::int16_t master)
{
    PageTurnEvent block{page, master};
    return LCSetupAndDispatchEvent(kEventBeforePageTurn, &block);
}

}  // namespace

// Works out a target page from an icon, a next or previous command or the dialog, announces it and
// switches. The result is 0 when nothing was done, 1 when automatic turning handled the command,
// the veto's answer, or the answer to the event sent after the turn.
std::int32_t GoToPageCmd(const PageCommand& command, std::int16_t* toolState,
                         std::int16_t master)
{
    const ShellServices* shell = nullptr;
    const ViewServices* view = nullptr;
    const PluginServices* plugins = nullptr;
    const EditServices* edit = nullptr;
    if (GetServices(&shell) != lc::kNoErr || GetServices(&view) != lc::kNoErr ||
        GetServices(&plugins) != lc::kNoErr || GetServices(&edit) != lc::kNoErr)
        return 0;
    const DocumentState& g = CurrentPub();
    const DEFAULTSREC& s = g.settings;
    std::int16_t hold = FSIsReadOnly(g.store);
    const std::int16_t cur = s.currentPage;
    const bool onMaster = IsOnMasterPage(s);
    const bool facing = IsFacing(s);
    const std::int32_t first = s.firstPageNumber;
    const std::int32_t count = s.pageCount;
    const std::int32_t last = LastPage(s);
    // The target starts as the current page, so next on the last page or previous on the first
    // leaves it there and no switch is needed.
    std::int32_t target = cur;
    std::int32_t back = cur;
    // The page to return to is an ordinary page: a master index left is not one.
    bool backIsPage = !onMaster;
    bool fitView = false;
    // In tool state 1 the command only stops automatic page turning, if it is running, and does
    // nothing more.
    if (toolState && *toolState == 1) {
        StopAutoPageTurnIfActive();
        return 0;
    }
    const bool shift = (command.flags & kCommandShiftHeld) != 0;
    if (command.sourceKind == kSourcePageIcon) {
        if (command.item != 0 || master != 0)
            if (const std::int32_t answer = SendBeforeTurn(command.item, master);
                LCEventVetoed(answer))
                return answer;
        fitView = shift;
        target = command.item;
    } else if (command.item == kCmdNextPage || command.item == kCmdPreviousPage) {
        master = 0;
        const bool next = command.item == kCmdNextPage;
        // From a master, both next and previous go back to the page remembered in returnPage.
        if (onMaster)
            target = g.returnPage;
        else if (next && facing && count > 2 && cur < last - 1)
            target = cur + 2;
        else if (next && count > 1 && cur < last)
            target = cur + 1;
        else if (!next && facing && count > 2 && first + 1 < cur)
            target = cur - 2;
        else if (!next && count > 1 && first < cur)
            target = cur - 1;
        if (const std::int32_t answer = SendBeforeTurn(static_cast<std::int16_t>(target), 0);
            LCEventVetoed(answer))
            return answer;
    } else if (command.item == kCmdGoToPage && (shift || IsAutoPageTurnActive())) {
        if (!IsAutoPageTurnActive()) {
            edit->returnToPointerTool();
            if (!StartAutoPageTurn())
                return 0;
        } else {
            hold = 0;
        }
        // Running out of pages ends automatic turning, but the command still counts as handled.
        if (!TurnToNextAutoPage(hold, toolState))
            StopAutoPageTurn();
        return 1;
    } else if (command.item == kCmdGoToPage) {
        GoToPageDialogRecord record{};
        record.pageNumber = cur;
        record.firstPage = s.firstPageNumber;
        record.pageCount = s.pageCount;
        record.doubleSided = IsDoubleSided(s) ? 1 : 0;
        std::int32_t ret = g.returnPage;
        // The upper bound comes first so that the lower one wins: with no pages and first page 1,
        // last is 0, and the value ends at 1.
        if (ret > last)
            ret = last;
        if (ret < first)
            ret = first;
        record.returnPage = static_cast<std::int16_t>(ret);
        record.master = onMaster ? 1 : 0;
        record.rightToLeft = IsRightToLeft(s) ? 1 : 0;
        if (!shell->runGoToPageDialog(&record))
            return 0;
        const std::int16_t masterWord = record.master == 1 ? 1 : 0;
        if (const std::int32_t answer =
                SendBeforeTurn(static_cast<std::int16_t>(record.pageNumber), masterWord);
            LCEventVetoed(answer))
            return answer;
        target = record.pageNumber;
        master = masterWord;
        // The dialog can alter the return page, so its value replaces the current page as the one
        // to remember, and it counts as a page even when the command came from a master.
        back = record.returnPage;
        backIsPage = true;
    }
    // In a single-sided publication the first master icon stands for index 1, which
    // EnterMasterRecord turns into 0 when the text runs right to left. With no pages, 1 is a
    // placeholder: the clamp below fits it and EnterPage shows a master instead.
    if ((count == 0 && master == 0) || (!IsDoubleSided(s) && target == kFirstMasterPageNumber))
        target = 1;
    if (master == 0) {
        if (target > last)
            target = last;
        if (target < first)
            target = first;
    }
    // With facing pages the even page belongs to the spread entered by the odd page after it: with
    // 5 current, a request for 4 is the same place.
    const bool samePlace = (master != 0) == onMaster &&
                           (target == cur || (facing && (target & 1) == 0 && cur - target == 1));
    // hold has two uses: a nonzero value runs the switch even at the same place, and it is passed
    // on as commitFirst.
    if (!samePlace || hold) {
        shell->setWaitCursor(1);
        plugins->suspendScriptRecording();
        const lc::ErrCode err = SwitchPage(toolState, static_cast<std::int16_t>(target),
                                           samePlace ? 0 : 1, hold, 1, master);
        if (err != lc::kNoErr)
            shell->errorAlertWithReason(kPageTurnAlert, err);
        else if (backIsPage && back < kFirstMasterPageNumber)
            CurrentPubChange()->returnPage = static_cast<std::int16_t>(back);
        plugins->resumeScriptRecording();
        shell->setWaitCursor(0);
    }
    // Comes after the switch, because entering a new place sets the view size stored with the page
    // and would undo this one.
    if (fitView)
        view->setViewSize(7, 0, 0);
    // Sent whenever the command gets this far, also when no switch was needed or the switch
    // failed.
    return LCSetupAndDispatchEvent(kEventAfterPageTurn, nullptr);
}
