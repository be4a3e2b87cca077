// Inserting pages. Every check (the arguments, the two lists' record sizes, both masters) is
// made and both templates are built before the first list is created; from then on the page
// list, the state's page count and the object lists made agree after every page: a page is
// counted as soon as its record is in the list, and an object list whose page record could not
// be inserted is deleted again.
#include "store/PageInsertion.h"

#include "store/DefaultsRecord.h"
#include "store/DocSetup.h"
#include "store/PageRecords.h"
#include "store/Predicates.h"
#include "store/Scopes.h"
#include "store/Segment.h"
#include "store/StoreLists.h"
#include "store/services/ViewServices.h"

#include <cstring>

namespace {

// Template words of a new page.
constexpr std::size_t kPageWord8At = 8;
constexpr std::size_t kPageWord10At = 10;
constexpr std::size_t kPageViewWord12At = 12;
constexpr std::size_t kPageViewWord14At = 14;
// The bytes of a page record copied from its template: all but the record id.
constexpr std::size_t kTemplateBytes = offsetof(PageRecord, id);
static_assert(kTemplateBytes == 468);


// The page part of master `masterId` (-5: the record at `noneIndex`) made into a page template.
lc::ErrCode BuildTemplate(HSTORELIST masters, std::int32_t masterId, std::int32_t noneIndex,
                          std::int16_t viewWord12, std::int16_t viewWord14, PageRecord* out)
{
    const bool none = masterId == kNoMasterPageId;
    std::int32_t index = noneIndex;
    if (!none) {
        index = FSIndexOfId(masters, masterId);
        if (index < 0)
            return lc::Fail(kErrStoreNoId);
    } else if (index >= static_cast<std::int32_t>(FSGetListElementCount(masters))) {
        return lc::Fail(kErrStoreNoElement);
    }
    std::uint8_t* element = nullptr;
    if (lc::ErrCode err = FSReadElement(masters, index, &element, nullptr); err != lc::kNoErr)
        return err;
    std::memcpy(out, element + offsetof(MasterPageRecord, page), sizeof *out);
    lc::IgnoreCode(FSReleaseElement(masters), "read only");

    std::uint16_t flags = static_cast<std::uint16_t>(out->flags & ~kPageIsMaster);
    flags |= kPageMasterItemsShown;
    if (none)
        flags |= kPageOwnGuides;
    else
        flags = static_cast<std::uint16_t>(flags & ~kPageOwnGuides);
    out->flags = flags;
    SetPageOwnLayout(out, 0, none ? 1 : 0);
    SetPageOwnLayout(out, 1, none ? 1 : 0);
    out->masterId = masterId;
    std::uint8_t* bytes = PageBytes(out);
    lc::StoreLE16(bytes + kPageViewKindAt, kPageViewFitSpread);
    lc::StoreLE16(bytes + kPageWord8At, 0);
    lc::StoreLE16(bytes + kPageWord10At, 0);
    lc::StoreLE16(bytes + kPageViewWord12At, static_cast<std::uint16_t>(viewWord12));
    lc::StoreLE16(bytes + kPageViewWord14At, static_cast<std::uint16_t>(viewWord14));
    return lc::kNoErr;
}

// One new page at list index `index` from `page`, with a new object list. *inserted: the
// record is in the list and counted (also when marking its block failed afterwards).
lc::ErrCode InsertOnePage(HSTORE store, HSTORELIST pages, std::int32_t index, PageRecord page,
                          bool* inserted)
{
    *inserted = false;
    std::int16_t objectsId = -1;
    if (lc::ErrCode err = NewStoreList(store, kSegmentRecordType, &objectsId); err != lc::kNoErr)
        return err;
    page.objectListId = objectsId;
    std::uint8_t* record = nullptr;
    if (lc::ErrCode err = FSInsertElements(pages, index, 1, 1, &record); err != lc::kNoErr) {
        lc::IgnoreCode(DeleteStoreList(store, &objectsId), "the insert's own code is answered");
        return err;
    }
    std::memcpy(record, &page, kTemplateBytes);
    *inserted = true;
    {
        CurrentPubChange change;
        DEFAULTSREC& s = change->settings;
        s.pageCount = static_cast<std::int16_t>(s.pageCount + 1);
    }
    const lc::ErrCode marked = MarkListDirty(pages);
    lc::IgnoreCode(FSReleaseElement(pages), "the element inserted above");
    return marked;
}

}  // namespace

lc::ErrCode InsertPages(std::int16_t first, std::int16_t count, std::int32_t leftMasterId,
                        std::int32_t rightMasterId)
{
    const ViewServices* view = nullptr;
    if (lc::ErrCode err = GetServices(&view); err != lc::kNoErr)
        return err;
    const DocumentState& g = CurrentPub();
    const DEFAULTSREC& s = g.settings;
    const std::int32_t at = std::int32_t{first} - s.firstPageNumber;
    if (count < 1 || at < 0 || at > s.pageCount || s.pageCount + count > kMaxPubPages)
        return lc::Fail(lc::kErrRefused);

    HSTORELIST masters = 0;
    if (lc::ErrCode err = OpenStoreList(g.store, s.masterListId, 0, &masters); err != lc::kNoErr)
        return err;
    ListCloser mastersCloser(masters);
    HSTORELIST pages = 0;
    if (lc::ErrCode err = OpenStoreList(g.store, s.pageListId, 1, &pages); err != lc::kNoErr)
        return err;
    ListCloser pagesCloser(pages);
    if (FSGetListElementSize(masters) != sizeof(MasterPageRecord) ||
        FSGetListElementSize(pages) != sizeof(PageRecord))
        return lc::Fail(kErrStoreWrongType);

    std::int16_t viewWord12 = 0;
    std::int16_t viewWord14 = 0;
    view->newPageViewWords(&viewWord12, &viewWord14);
    PageRecord left{};
    PageRecord right{};
    if (lc::ErrCode err = BuildTemplate(masters, leftMasterId, 0, viewWord12, viewWord14, &left);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err =
            BuildTemplate(masters, rightMasterId, 1, viewWord12, viewWord14, &right);
        err != lc::kNoErr)
        return err;

    // The current ordinary page keeps naming its record when pages go in before it.
    const std::int32_t currentIndex = std::int32_t{s.currentPage} - s.firstPageNumber;
    const bool currentMoves =
        !IsOnMasterPage(s) && currentIndex >= at && currentIndex < s.pageCount;
    for (std::int16_t k = 0; k < count; ++k) {
        const std::int32_t number = std::int32_t{first} + k;
        const PageRecord& page = IsRightPageNum(&s, number) ? right : left;
        bool inserted = false;
        const lc::ErrCode err = InsertOnePage(g.store, pages, at + k, page, &inserted);
        if (inserted && currentMoves) {
            CurrentPubChange change;
            DEFAULTSREC& c = change->settings;
            c.currentPage = static_cast<std::int16_t>(c.currentPage + 1);
        }
        if (err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}
