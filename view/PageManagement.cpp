// Page management. Every change of the page list happens between pages: the current page is
// left first (SavePageRecord) and entered again last, also after a failure in between, so the
// page record copy that the current page holds is never lost under a change of the page list.
#include "view/PageManagement.h"

#include "platform/plugmgr/EventDispatch.h"
#include "store/BookNumbering.h"
#include "store/DocSetup.h"
#include "store/FrameInternal.h"
#include "store/FrameMaintenance.h"
#include "store/ObjectRecords.h"
#include "store/PageInsertion.h"
#include "store/PageSwitching.h"
#include "store/Predicates.h"
#include "store/PubContext.h"
#include "store/Scopes.h"
#include "store/SegXformStore.h"
#include "store/Segment.h"
#include "store/SpreadMasters.h"
#include "store/StoreLists.h"
#include "store/services/PluginServices.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"
#include "view/PageOffsets.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The record of the master-list header that holds the master's name.
constexpr std::size_t kMasterNameSize = 32;
// The page count above which the insert dialog proposes one page even with facing pages.
constexpr std::int32_t kTwoPageProposalLimit = 997;

// The one set of dialog runners lives in a function-local static, so it exists from the first call
// on. SetPageDialogRunners replaces the whole set; while a runner is unset, the matching command
// with kind 0 ends without an error and changes nothing.
PageDialogRunners& Runners()
{
    static PageDialogRunners runners;
    return runners;
}

std::int16_t Bit(bool on) { return on ? 1 : 0; }

// First page 5 with 3 pages gives 7. With no pages the result is one below the first number, so
// callers that build a range compare it with their start before they use it. The sum is made in 32
// bits, wider than the 16-bit numbers most callers cast it back to.
std::int32_t LastNumber(const DEFAULTSREC& s)
{
    return std::int32_t{s.firstPageNumber} + s.pageCount - 1;
}

// Enters the current page again; the first error is answered.
lc::ErrCode ReenterPage(lc::ErrCode err, std::int16_t newPlace)
{
    const DEFAULTSREC& s = CurrentPub().settings;
    // The page is opened before `err` is looked at, so a failed change still ends on an entered
    // page. Callers pass 1 as `newPlace` when pages were removed or a new setup was applied,
    // otherwise 0.
    const lc::ErrCode opened =
        OpenPageLists(s.currentPage, newPlace, 0, Bit(IsOnMasterPage(s)), 1);
    return err != lc::kNoErr ? err : opened;
}

// Leaves the current page for a change of the page list.
lc::ErrCode LeavePage(const ToolsServices& tools)
{
    std::int16_t toolState = tools.toolState();
    return SavePageRecord(&toolState);
}

// The side a page number stands on with the given sides: true for the right side.
bool RightSideOf(std::int32_t number, bool doubleSided, bool rtl)
{
    // Left to right, page 3 stands on the right and page 4 on the left; right to left it is the
    // other way round. In a single-sided publication the number has no say: all pages stand on the
    // right, or all on the left when right to left.
    if (doubleSided)
        return rtl ? (number & 1) == 0 : (number & 1) != 0;
    return !rtl;
}

// The page that shares a spread with page `number` in a facing publication: an even page
// opens a spread (the next page joins it), an odd one closes it.
std::int32_t PartnerOf(std::int32_t number)
{
    // Page 4 gives 5 and page 5 gives 4. The result may lie outside the publication (page 1 gives
    // 0, an even last page gives the number after it), so callers check the range before they use
    // it.
    return (number & 1) == 0 ? number + 1 : number - 1;
}

// The index of master `id` in `masters`, -1 when none.
std::int32_t MasterIndex(const std::vector<MasterEntry>& masters, std::int32_t id)
{
    for (std::size_t i = 0; i < masters.size(); ++i)
        if (masters[i].id == id)
            return static_cast<std::int32_t>(i);
    return -1;
}

// The master of the pair of masters[index] standing on the side asked; the id itself when it
// is no pair master or has no partner.
std::int32_t PairMasterFor(const std::vector<MasterEntry>& masters, std::int32_t id, bool right)
{
    // A pair is two neighbours in the list, the left master directly followed by the right one.
    // With a left master 10 followed by a right master 11, id 10 asked for the right side gives
    // 11, id 11 asked for the left side gives 10, and id 10 asked for the left side stays 10. This
    // holds only while the list order keeps pairs together.
    const std::int32_t i = MasterIndex(masters, id);
    if (i < 0)
        return id;
    const auto at = static_cast<std::size_t>(i);
    if (masters[at].kind == kMasterKindLeft && right && at + 1 < masters.size() &&
        masters[at + 1].kind == kMasterKindRight)
        return masters[at + 1].id;
    if (masters[at].kind == kMasterKindRight && !right && at > 0 &&
        masters[at - 1].kind == kMasterKindLeft)
        return masters[at - 1].id;
    return id;
}

// A guide moved by `offset`, false when it leaves the 16-bit range.
bool Shifted(std::int16_t value, std::int32_t offset, std::int16_t* out)
{
    // The sum is made in 32 bits so that the range test sees the true value: 32000 moved by 1000
    // is 33000, above 32767, and answers false with *out left as it was.
    const std::int32_t moved = std::int32_t{value} + offset;
    if (moved < std::numeric_limits<std::int16_t>::min() ||
        moved > std::numeric_limits<std::int16_t>::max())
        return false;
    *out = static_cast<std::int16_t>(moved);
    return true;
}

// Keeps the guides of one axis that `keep` accepts, moved by `offset`, in their order.
template <typename Keep>
void FilterAxis(PageRecord* page, GuideAxis axis, std::size_t count, std::int32_t offset,
                Keep keep)
{
    // The guides are packed in place. `kept` never runs ahead of `slot`, so a write can't
    // overwrite a guide that is still to be read. With 10, -5, 30 and a test for values above 0,
    // slots 0 and 1 end as 10 and 30 and the count becomes 2.
    std::size_t kept = 0;
    for (std::size_t slot = 0; slot < count; ++slot) {
        std::int16_t value = GetPageGuide(*page, axis, slot);
        // A guide that the shift would push out of the 16-bit range is dropped just like one that
        // `keep` turns down.
        if (!keep(value) || !Shifted(value, offset, &value))
            continue;
        SetPageGuide(page, axis, kept++, value);
    }
    // The count is written last; it cuts off the old values that remain behind the packed ones.
    SetPageGuideCount(page, axis, static_cast<std::int16_t>(kept));
}

// One page of a relayout: its number, its list index and its record.
struct LaidPage {
    std::int32_t number;
    std::int32_t index;
    // A working copy. RelayoutSpreads changes it freely and writes it to the list only in its last
    // pass.
    PageRecord record;
    // Set when the copy differs from the list element; elements of unmarked pages are neither
    // written nor marked dirty.
    bool changed;
};

}  // namespace

// ---- Limits ----------------------------------------------------------------------------------

std::int16_t CheckInsertCount(const DEFAULTSREC& s, std::int32_t count)
{
    if (count < 1)
        return kReasonCountNotPositive;
    // The sums are made in 64 bits, so even a huge count from a command record can't wrap round
    // and pass the test.
    if (std::int64_t{s.pageCount} + count > kMaxPubPages)
        return kReasonTooManyPages;
    // The pages behind the insertion move up, so the last number is what counts: first page 5 with
    // 10 pages and 3 more ends at 17, wherever the new pages go.
    if (std::int64_t{s.firstPageNumber} + s.pageCount + count - 1 > kMaxPageNumber)
        return kReasonNumberTooHigh;
    return 0;
}

std::int16_t CheckInsertPosition(const DEFAULTSREC& s, std::int32_t where)
{
    // One past the last number is allowed and means adding at the end: with pages 1 to 10, `where`
    // may be 1 to 11.
    if (where < s.firstPageNumber || where > std::int32_t{s.firstPageNumber} + s.pageCount)
        return kReasonNoSuchPage;
    return 0;
}

std::int16_t CheckRemoveRange(const DEFAULTSREC& s, std::int32_t from, std::int32_t count)
{
    // With pages 1 to 10, from 8 with count 3 ends at 10 and passes; count 4 would end at 11 and
    // is refused. `from` is tested by itself as well, so the range has to start inside the
    // publication.
    if (count < 1 || from < s.firstPageNumber || from > LastNumber(s) ||
        std::int64_t{from} + count - 1 > LastNumber(s))
        return kReasonNoSuchPage;
    // At least one page has to remain, so a range over the whole publication is turned down with
    // its own reason.
    if (count >= s.pageCount)
        return kReasonRemovesAllPages;
    return 0;
}

void DefaultInsertPagesRecord(InsertPagesRecord* record)
{
    if (!record)
        return;
    const DocumentState& g = CurrentPub();
    const DEFAULTSREC& s = g.settings;
    *record = InsertPagesRecord{};
    const bool onMaster = IsOnMasterPage(s);
    record->currentPage = onMaster ? kRightMasterPageNumber : s.currentPage;
    record->atStart = onMaster ? 1 : 0;
    const bool facing = IsFacing(s);
    // With facing pages 1 to 10, page 4 has partner 5: the record gets the spread flag, current
    // page 5 and insertion at 6. Page 1 (partner 0) and page 10 (partner 11) stand alone, so
    // insertion is proposed at 2 and 11.
    const std::int32_t partner = PartnerOf(s.currentPage);
    record->twoPageSpread =
        !onMaster && facing && partner >= s.firstPageNumber && partner <= LastNumber(s) ? 1 : 0;
    // In a two-page spread the insertion is relative to its second page.
    if (record->twoPageSpread)
        record->currentPage =
            static_cast<std::int16_t>(std::max<std::int32_t>(s.currentPage, partner));
    record->where =
        static_cast<std::int16_t>(onMaster ? s.firstPageNumber : record->currentPage + 1);
    // Two pages keep the later pages on their sides, since JoinSpreads turns pages round only for
    // an odd shift.
    record->count = static_cast<std::int16_t>(
        facing && s.pageCount <= kTwoPageProposalLimit ? 2 : 1);
    record->position = static_cast<std::int32_t>(InsertPosition::After);
    // The masters of the current page; the first pair when it has none.
    std::vector<MasterEntry> masters;
    // ListMasters may fail after it has added some entries. Those are thrown away, and the record
    // then keeps kNoMasterPageId for both sides.
    if (ListMasters(&masters) != lc::kNoErr)
        masters.clear();
    std::int32_t index = onMaster ? -1 : MasterIndex(masters, g.page.masterId);
    if (index < 0)
        index = 0;
    record->leftMasterId = kNoMasterPageId;
    record->rightMasterId = kNoMasterPageId;
    if (static_cast<std::size_t>(index) < masters.size()) {
        // Both sides are looked up from the one master, so a pair gives its two ids whichever half
        // the page uses, and a master without a partner gives its own id twice.
        const std::int32_t id = masters[static_cast<std::size_t>(index)].id;
        record->leftMasterId = PairMasterFor(masters, id, false);
        record->rightMasterId = PairMasterFor(masters, id, true);
    }
    // An id that isn't found gives -1, which is raised to 0 here. Index 0 therefore doesn't prove
    // that a master exists; the id does.
    record->leftMasterIndex =
        static_cast<std::int16_t>(std::max(0, MasterIndex(masters, record->leftMasterId)));
    record->rightMasterIndex =
        static_cast<std::int16_t>(std::max(0, MasterIndex(masters, record->rightMasterId)));
}

void DefaultRemovePagesRecord(RemovePagesRecord* record)
{
    if (!record)
        return;
    const DEFAULTSREC& s = CurrentPub().settings;
    record->firstPage = s.firstPageNumber;
    record->pageCount = s.pageCount;
    std::int32_t from = IsOnMasterPage(s) ? s.firstPageNumber : s.currentPage;
    from = std::clamp<std::int32_t>(from, s.firstPageNumber, std::max(LastNumber(s), 1));
    std::int32_t count = 1;
    // With facing pages 1 to 10, current page 5 proposes 4 and 5, the whole spread. Page 10 has no
    // partner inside the publication and is proposed alone.
    if (IsFacing(s)) {
        const std::int32_t partner = PartnerOf(from);
        if (partner >= s.firstPageNumber && partner <= LastNumber(s)) {
            from = std::min(from, partner);
            count = 2;
        }
    }
    record->from = static_cast<std::int16_t>(from);
    record->count = static_cast<std::int16_t>(count);
}

// ---- Masters ---------------------------------------------------------------------------------

lc::ErrCode ListMasters(std::vector<MasterEntry>* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    // The result is emptied before anything can fail. An error in the loop leaves the entries read
    // up to then in it, so callers must go by the code and not by the size.
    out->clear();
    const DocumentState& g = CurrentPub();
    HSTORELIST masters = 0;
    if (lc::ErrCode err = OpenStoreList(g.store, g.settings.masterListId, 0, &masters);
        err != lc::kNoErr)
        return err;
    ListCloser closer(masters);
    // The offsets used below hold only for elements of exactly this size, so a list with another
    // element size is refused before the first read.
    if (FSGetListElementSize(masters) != sizeof(MasterPageRecord))
        return lc::Fail(kErrStoreWrongType);
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(masters));
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint8_t* element = nullptr;
        if (lc::ErrCode err = FSReadElement(masters, i, &element, nullptr); err != lc::kNoErr)
            return err;
        // The fields are copied out while the element is held; after the release nothing points
        // into the list any more.
        MasterEntry entry{};
        std::memcpy(&entry.kind, element + offsetof(MasterPageRecord, kind), sizeof entry.kind);
        std::memcpy(&entry.id,
                    element + offsetof(MasterPageRecord, page) + offsetof(PageRecord, id),
                    sizeof entry.id);
        // The name stands at the start of the record and is copied at its fixed size without a
        // terminator being added, so compare it with a length limit as IsSpreadMaster does.
        std::memcpy(entry.name, element, kMasterNameSize);
        lc::IgnoreCode(FSReleaseElement(masters), "read only");
        out->push_back(entry);
    }
    return lc::kNoErr;
}

lc::ErrCode MapSpreadMasters(std::int32_t* left, std::int32_t* right)
{
    if (!left || !right)
        return lc::Fail(lc::kErrRefused);
    // Each id is mapped by itself: a caller that gives the left master 10 of the pair 10 and 11
    // for both sides gets back 10 and 11. When the list can't be read, both ids stay as they were.
    std::vector<MasterEntry> masters;
    if (lc::ErrCode err = ListMasters(&masters); err != lc::kNoErr)
        return err;
    *left = PairMasterFor(masters, *left, false);
    *right = PairMasterFor(masters, *right, true);
    return lc::kNoErr;
}

bool IsSpreadMaster(const char* name)
{
    if (!name || !*name)
        return false;
    std::vector<MasterEntry> masters;
    if (ListMasters(&masters) != lc::kNoErr)
        return false;
    // The first master with this name decides, even when a later one of the same name is of
    // another kind. An unknown name and an unreadable list both answer false.
    for (const MasterEntry& m : masters)
        if (std::strncmp(m.name, name, kMasterNameSize) == 0)
            return m.kind == kMasterKindLeft || m.kind == kMasterKindRight;
    return false;
}

// ---- Guides and objects ----------------------------------------------------------------------

void ShiftPageGuides(PageRecord* page, std::int16_t offset, bool vertical, bool horizontal)
{
    if (!page)
        return;
    // The clamped counts bound the slots that FilterAxis reads, so a count in the record that is
    // out of range doesn't lead it past the guide slots. Both are taken before the filtering
    // starts to rewrite them.
    const GuideCounts counts = ClampedGuideCounts(*page);
    const auto v = static_cast<std::size_t>(counts.vertical);
    const auto h = static_cast<std::size_t>(counts.horizontal);
    const auto all = [](std::int16_t) { return true; };
    if (vertical)
        FilterAxis(page, GuideAxis::Vertical, v, offset, all);
    if (horizontal)
        FilterAxis(page, GuideAxis::Horizontal, h, offset, all);
}

void KeepGuidesOfSide(PageRecord* page, bool rightSide)
{
    if (!page)
        return;
    // Vertical guides tell their side by their sign, and a guide at exactly 0 goes with the left.
    // Of -300, 0 and 450 the right side keeps 450 and the left side keeps -300 and 0. Horizontal
    // guides are left alone.
    const auto v = static_cast<std::size_t>(ClampedGuideCounts(*page).vertical);
    FilterAxis(page, GuideAxis::Vertical, v, 0,
               [rightSide](std::int16_t x) { return rightSide ? x > 0 : x <= 0; });
}

lc::ErrCode MovePageObjects(std::int16_t listId, std::int16_t dx, std::int16_t dy)
{
    // A negative list id means a page without objects. That and a zero distance are successes that
    // open no list.
    if (listId < 0 || (dx == 0 && dy == 0))
        return lc::kNoErr;
    const DocumentState& g = CurrentPub();
    HSTORELIST list = 0;
    if (lc::ErrCode err = OpenStoreList(g.store, listId, 1, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    if (FSGetListElementSize(list) != sizeof(SEGMENT))
        return lc::Fail(kErrStoreWrongType);
    const SegXformContext xctx = GetCurrentSegXformContext();
    // Frames take their contents along: between pages the frame-content list is opened here.
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    HSTORELIST contents = 0;
    // The content list is opened only when the context doesn't hold one already; a list that the
    // context brought along is not closed here.
    if (ctx.frameContents == 0 && g.settings.frameContentListId > 0) {
        if (lc::ErrCode err = OpenStoreList(g.store, g.settings.frameContentListId, 1, &contents);
            err != lc::kNoErr)
            return err;
        ctx.frameContents = contents;
    }
    ListCloser contentsCloser(contents);
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    // The objects are changed one after the other in the list itself. After a failure those before
    // the failing one stay moved, and the caller gets the code.
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint8_t* element = nullptr;
        if (lc::ErrCode err = FSReadElement(list, i, &element, nullptr); err != lc::kNoErr)
            return err;
        SEGMENT seg;
        std::memcpy(&seg, element, sizeof seg);
        lc::ErrCode err = lc::kNoErr;
        if (frameinternal::HasFrameContent(seg)) {
            // A frame takes its content along (the content list is another list).
            lc::IgnoreCode(FSReleaseElement(list), "the frame is moved through a copy");
            // The call gets the address of this pointer, so the result is copied back from `frame`
            // and not from `seg`. The element was released before the call, which is why it is
            // read again before the copy.
            SEGMENT* frame = &seg;
            err = MoveFrameWithContent(&frame, ShortPoint(dx, dy), &ctx, false);
            if (err == lc::kNoErr)
                err = FSReadElement(list, i, &element, nullptr);
            // No element is held at this point, neither after a failed move nor after a failed
            // read, so this exit goes past the release at the end of the loop.
            if (err != lc::kNoErr)
                return err;
            std::memcpy(element, frame, sizeof seg);
            err = MarkListDirty(list);
        } else {
            err = frameinternal::OffsetSegOnPage(xctx, &seg, ShortPoint(dx, dy));
            if (err == lc::kNoErr) {
                std::memcpy(element, &seg, sizeof seg);
                err = MarkListDirty(list);
            }
        }
        lc::IgnoreCode(FSReleaseElement(list), "the element read above");
        if (err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

lc::ErrCode RelayoutSpreads(std::int16_t first, std::int16_t last, std::int16_t parityChanged,
                            std::int16_t oldDoubleSided, std::int16_t oldFacing,
                            std::int16_t newDoubleSided, std::int16_t newFacing, std::int16_t)
{
    // `first` and `last` are page numbers, and master numbers select the master list. The work
    // runs in three passes: pages are split and moved to their new sides, then joined pages take
    // over guides from their partners, then the changed records are written. The old and the new
    // layout both come in as arguments because the settings can describe only one of them.
    const DocumentState& g = CurrentPub();
    const DEFAULTSREC& s = g.settings;
    const bool masters = first >= kFirstMasterPageNumber;
    const std::int32_t lowest = masters ? kLeftMasterPageNumber : s.firstPageNumber;
    const std::int32_t highest = masters ? kRightMasterPageNumber : LastNumber(s);
    // An empty range succeeds, and it is tested before the limits, so its numbers needn't exist.
    if (last < first)
        return lc::kNoErr;
    if (first < lowest || last > highest)
        return lc::Fail(lc::kErrRefused);
    const bool rtl = IsRightToLeft(s);
    // A page that changes sides moves by one page width: with width 1000, a guide at -300 on the
    // left page goes to 700 on the right one.
    const std::int32_t width = std::int32_t{s.rightPage.right} - s.rightPage.left;
    const std::int16_t listId = masters ? s.masterListId : s.pageListId;
    // A master element has its page record inside it. This offset lets the code below treat both
    // lists alike.
    const std::size_t partAt = masters ? offsetof(MasterPageRecord, page) : 0;
    const std::size_t recordSize = masters ? sizeof(MasterPageRecord) : sizeof(PageRecord);

    // ListMasters closes its list again before the list below is opened for writing; for masters
    // that is the same list.
    std::vector<MasterEntry> masterInfo;
    if (lc::ErrCode err = ListMasters(&masterInfo); err != lc::kNoErr)
        return err;
    HSTORELIST list = 0;
    if (lc::ErrCode err = OpenStoreList(g.store, listId, 1, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    if (FSGetListElementSize(list) != recordSize)
        return lc::Fail(kErrStoreWrongType);

    // The masters stand on their own sides: the first on the left, the second on the right,
    // whatever the numbering. Pages take the side of their number.
    const auto sideOf = [&](std::int32_t number, bool doubleSided, bool parity) {
        if (masters)
            return doubleSided ? number == kRightMasterPageNumber : !rtl;
        // `parity` asks for the side a page had before its number moved by an odd amount. Page 4
        // was 3 or 5 then, both odd, so number + 1 gives the same side as the true old number.
        return RightSideOf(parity ? number + 1 : number, doubleSided, rtl);
    };
    const auto partnerOf = [&](std::int32_t number, bool parity) {
        if (masters)
            return number == kLeftMasterPageNumber ? std::int32_t{kRightMasterPageNumber}
                                               : std::int32_t{kLeftMasterPageNumber};
        // The partner from before an odd shift, in today's numbers: for page 4 this takes 5, finds
        // its partner 4 and goes back to 3, so pages 3 and 4 shared the spread.
        return parity ? PartnerOf(number + 1) - 1 : PartnerOf(number);
    };
    const auto indexOf = [&](std::int32_t number) { return number - lowest; };
    const auto exists = [&](std::int32_t number) {
        // The element count is tested too, so a page count larger than the list doesn't lead to a
        // read past its end.
        return number >= lowest && number <= highest &&
               indexOf(number) < static_cast<std::int32_t>(FSGetListElementCount(list));
    };
    const auto readPart = [&](std::int32_t number, PageRecord* out) {
        std::uint8_t* element = nullptr;
        if (lc::ErrCode err = FSReadElement(list, indexOf(number), &element, nullptr);
            err != lc::kNoErr)
            return err;
        std::memcpy(out, element + partAt, sizeof *out);
        lc::IgnoreCode(FSReleaseElement(list), "read only");
        return lc::kNoErr;
    };

    const bool parity = parityChanged != 0;
    const bool oldTwo = oldDoubleSided != 0;
    const bool newTwo = newDoubleSided != 0;
    const bool wasFacing = oldTwo && oldFacing != 0;
    const bool nowFacing = newTwo && newFacing != 0;
    std::vector<LaidPage> laid;
    for (std::int32_t n = first; n <= last; ++n) {
        if (!exists(n))
            return lc::Fail(kErrStoreNoElement);
        LaidPage page{n, indexOf(n), {}, false};
        if (lc::ErrCode err = readPart(n, &page.record); err != lc::kNoErr)
            return err;
        // The old side counts the parity change and the new one doesn't. With an odd shift in a
        // double-sided publication the two differ for every page, even though old and new layout
        // are the same.
        const bool oldRight = sideOf(n, oldTwo, parity);
        const bool newRight = sideOf(n, newTwo, false);
        // A page that shared its spread keeps only the guides of its own side.
        if (wasFacing && exists(partnerOf(n, parity))) {
            // This has to come before the shift below: the sign of a guide tells its side only
            // while the guide still has its old position.
            KeepGuidesOfSide(&page.record, oldRight);
            page.changed = true;
        }
        if (oldRight != newRight) {
            const auto offset = static_cast<std::int16_t>(newRight ? width : -width);
            // Only vertical guides move, since a change of sides is a move along x. The objects go
            // the same distance, so guides and objects stay in line.
            ShiftPageGuides(&page.record, offset, true, false);
            if (lc::ErrCode err = MovePageObjects(page.record.objectListId, offset, 0);
                err != lc::kNoErr)
                return err;
            AddPageOffset(masters, page.index, offset, 0);
            // The page changes to the other half of its master pair; a master that is no half of a
            // pair stays. Masters themselves have no such link to follow.
            if (!masters)
                page.record.masterId = PairMasterFor(masterInfo, page.record.masterId, newRight);
            page.changed = true;
        }
        laid.push_back(page);
    }
    // Pages that face their partner now take the partner's guides of its side.
    if (nowFacing) {
        // The partners are read from this snapshot. Without it page 4 would take the guides of
        // page 5, and page 5 would then get its own guides back from the merged page 4.
        std::vector<PageRecord> before;
        for (const LaidPage& page : laid)
            before.push_back(page.record);
        for (LaidPage& page : laid) {
            const std::int32_t partner = partnerOf(page.number, false);
            if (!exists(partner))
                continue;
            PageRecord other{};
            // `laid` holds every number from first to last in order, so the distance from `first`
            // is the index. A partner outside the range was not touched and comes from the list.
            if (partner >= first && partner <= last) {
                other = before[static_cast<std::size_t>(partner - first)];
            } else if (lc::ErrCode err = readPart(partner, &other); err != lc::kNoErr) {
                return err;
            }
            const bool otherRight = sideOf(partner, newTwo, false);
            if (MergeGuides(&other, &page.record, !otherRight, otherRight, false) == 0)
                page.changed = true;
        }
    }
    for (const LaidPage& page : laid) {
        if (!page.changed)
            continue;
        std::uint8_t* element = nullptr;
        if (lc::ErrCode err = FSReadElement(list, page.index, &element, nullptr);
            err != lc::kNoErr)
            return err;
        // Only the bytes ahead of `id` go back, so the id and whatever follows it keep the values
        // of the list.
        std::memcpy(element + partAt, &page.record, offsetof(PageRecord, id));
        const lc::ErrCode marked = MarkListDirty(list);
        lc::IgnoreCode(FSReleaseElement(list), "the element read above");
        if (marked != lc::kNoErr)
            return marked;
    }
    return lc::kNoErr;
}

// ---- Page records ----------------------------------------------------------------------------

namespace {

// Every table the page changes use.
struct PageServices {
    const ToolsServices* tools = nullptr;
    const ViewServices* view = nullptr;
    const ShellServices* shell = nullptr;
    const PluginServices* plugins = nullptr;
};

lc::ErrCode GetPageServices(PageServices* sv)
{
    // Callers fetch all tables before their first change, so a missing service ends a command
    // while the document is still untouched.
    return GetServices(&sv->tools, &sv->view, &sv->shell, &sv->plugins);
}

// The spreads of pages from..last split into single pages before the list changes, so that
// every page holds only the guides of its own side.
lc::ErrCode SplitSpreads(std::int32_t from, const DEFAULTSREC& s)
{
    if (!IsFacing(s) || !IsDoubleSided(s))
        return lc::kNoErr;
    // The page before `from` may share its spread: with pages 1 to 10 and a change at 5, pages 4
    // and 5 face each other, so the split starts at 4. At the first page there is nothing before
    // it to include.
    const std::int32_t start = std::max<std::int32_t>(from - 1, s.firstPageNumber);
    if (start > LastNumber(s))
        return lc::kNoErr;
    // The old layout is double-sided and facing, the new one double-sided only. No page changes
    // sides, so no object moves; only guides are dropped.
    return RelayoutSpreads(static_cast<std::int16_t>(start),
                           static_cast<std::int16_t>(LastNumber(s)), 0, 1, 1, 1, 0, 1);
}

// After the list changed: the pages from `moved` on whose numbers moved by `shift` change
// sides (an odd shift in a double-sided publication), then the spreads from `from` on are
// joined again.
lc::ErrCode JoinSpreads(std::int32_t from, std::int32_t moved, std::int32_t shift,
                        const DEFAULTSREC& s)
{
    if (!IsDoubleSided(s))
        return lc::kNoErr;
    const std::int32_t last = LastNumber(s);
    // One page inserted at 3 turns the old page 3 into 4, so it goes from one side to the other.
    // Two inserted pages turn it into 5 on the same side, and this step is skipped. The layouts
    // passed are not facing because SplitSpreads has already taken the spreads apart.
    if ((shift & 1) != 0 && moved <= last)
        if (lc::ErrCode err =
                RelayoutSpreads(static_cast<std::int16_t>(moved), static_cast<std::int16_t>(last),
                                1, 1, 0, 1, 0, 1);
            err != lc::kNoErr)
            return err;
    if (!IsFacing(s))
        return lc::kNoErr;
    // Also reached with a shift of 0, when the change failed before the first page: the spreads
    // were split by then and have to be joined again.
    const std::int32_t start = std::max<std::int32_t>(from - 1, s.firstPageNumber);
    if (start > last)
        return lc::kNoErr;
    return RelayoutSpreads(static_cast<std::int16_t>(start), static_cast<std::int16_t>(last), 0,
                           1, 0, 1, 1, 1);
}

// The question before pages go: its table entry gives it OK and Cancel buttons, so OK (1)
// goes on as Yes (6) does.
bool ConfirmRemoval(const ShellServices& shell)
{
    const std::int16_t answer = shell.queryAlert(kQueryRemovePages, nullptr);
    return answer == kAnswerYes || answer == 1;
}

void ResetUndo(const ToolsServices& tools, std::int16_t undoString)
{
    tools.clearUndo();
    tools.setUndo(0, undoString, nullptr, nullptr);
}

}  // namespace

lc::ErrCode InsertPageRecords(std::int16_t where, std::int16_t count, std::int32_t leftMasterId,
                              std::int32_t rightMasterId)
{
    PageServices sv;
    if (lc::ErrCode err = GetPageServices(&sv); err != lc::kNoErr)
        return err;
    const DEFAULTSREC& s = CurrentPub().settings;
    // Only the position and a count below 1 are refused here. The upper limits are tested by the
    // callers, DoInsertPages and ApplyDocumentSetup, so a new caller has to test them as well.
    if (CheckInsertPosition(s, where) != 0 || count < 1)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = MapSpreadMasters(&leftMasterId, &rightMasterId); err != lc::kNoErr)
        return err;
    // The event carries the masters after the mapping to sides. A veto is answered as success with
    // nothing changed, and the undo state is still there because it is reset only afterwards.
    InsertPagesEvent event{where, count, leftMasterId, rightMasterId};
    if (LCEventVetoed(LCSetupAndDispatchEvent(kEventBeforeInsertPages, &event)))
        return lc::kNoErr;
    ResetUndo(*sv.tools, kUndoStringInsertPages);
    if (lc::ErrCode err = LeavePage(*sv.tools); err != lc::kNoErr)
        return err;
    // From here on the current page is left, so every exit goes through ReenterPage. The exits
    // above return directly.
    if (lc::ErrCode err = SplitSpreads(where, s); err != lc::kNoErr)
        return ReenterPage(err, 0);
    // `s` refers to the live settings, so the old count is copied before InsertPages changes it.
    // If 2 of 3 pages arrive, `added` is 2 and the later pages are joined by that shift, not by
    // the count asked for.
    const std::int16_t countBefore = s.pageCount;
    lc::ErrCode err = InsertPages(where, count, leftMasterId, rightMasterId);
    // The spreads as they now stand, also after a partial insertion.
    const std::int32_t added = s.pageCount - countBefore;
    const lc::ErrCode joined = JoinSpreads(where, where + added, added, s);
    if (err == lc::kNoErr)
        err = joined;
    // Goes by the pages that arrived and not by the error code, so a partial insertion is
    // announced too.
    if (added > 0) {
        LCSetupAndDispatchEvent(kEventAfterInsertPages, nullptr);
        sv.view->placePageIconBar(0);
    }
    return ReenterPage(err, 0);
}

lc::ErrCode RemovePageRecords(std::int16_t from, std::int16_t count)
{
    PageServices sv;
    if (lc::ErrCode err = GetPageServices(&sv); err != lc::kNoErr)
        return err;
    const DocumentState& g = CurrentPub();
    const DEFAULTSREC& s = g.settings;
    if (CheckRemoveRange(s, from, count) != 0)
        return lc::Fail(lc::kErrRefused);
    ResetUndo(*sv.tools, kUndoStringRemovePages);
    if (lc::ErrCode err = LeavePage(*sv.tools); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = SplitSpreads(from, s); err != lc::kNoErr)
        return ReenterPage(err, 0);

    // Page by page: the objects go (their threads joined around them), then the record; the
    // page list and the page count agree after every page.
    lc::ErrCode err = lc::kNoErr;
    std::int16_t removed = 0;
    {
        // The list is open only inside this block: JoinSpreads below opens the same list through
        // RelayoutSpreads.
        HSTORELIST pages = 0;
        err = OpenStoreList(g.store, s.pageListId, 1, &pages);
        ListCloser closer(pages);
        if (err == lc::kNoErr && FSGetListElementSize(pages) != sizeof(PageRecord))
            err = lc::Fail(kErrStoreWrongType);
        // The index stays the same through the loop because each removal closes the gap. With
        // first page 1, removing from 4 takes index 3 again and again.
        const std::int32_t at = std::int32_t{from} - s.firstPageNumber;
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        while (err == lc::kNoErr && removed < count) {
            std::uint8_t* element = nullptr;
            err = FSReadElement(pages, at, &element, nullptr);
            if (err != lc::kNoErr)
                break;
            PageRecord page;
            std::memcpy(&page, element, sizeof page);
            lc::IgnoreCode(FSReleaseElement(pages), "read only");
            if (page.objectListId >= 0) {
                err = DeletePageObjectList(&ctx, page.objectListId);
                if (err != lc::kNoErr)
                    break;
            }
            err = FSChangeElements(pages, 1, at, 1, 0, 0);
            if (err != lc::kNoErr) {
                // The record stays without its objects: it names no list any more.
                if (FSReadElement(pages, at, &element, nullptr) == lc::kNoErr) {
                    // The object list is already deleted, and a negative id is what this loop and
                    // MovePageObjects skip.
                    page.objectListId = -1;
                    std::memcpy(element, &page, sizeof page);
                    lc::IgnoreCode(MarkListDirty(pages), "the removal's own code is answered");
                    lc::IgnoreCode(FSReleaseElement(pages), "the element read above");
                }
                break;
            }
            ++removed;
            // The count goes down by one in its own short scope, so each pass ends with the
            // settings matching the list.
            CurrentPubChange change;
            change->settings.pageCount = static_cast<std::int16_t>(change->settings.pageCount - 1);
        }
    }

    // The current page: before the range or on the masters it stays; after it, it moves with
    // its record; inside it, the page after the gap or, at the end, the one before it.
    if (removed > 0) {
        // With pages 1 to 10 and 4 to 6 removed, current page 8 becomes 5 and page 5 becomes 4.
        // With 8 to 10 removed, page 9 becomes 7, the new last page. The number actually removed
        // is used, so this also holds after a failure halfway.
        CurrentPubChange change;
        DEFAULTSREC& c = change->settings;
        if (!IsOnMasterPage(c) && c.currentPage >= from) {
            if (c.currentPage >= from + removed)
                c.currentPage = static_cast<std::int16_t>(c.currentPage - removed);
            else
                c.currentPage = static_cast<std::int16_t>(
                    std::min<std::int32_t>(from, LastNumber(c)));
        }
        change->returnPage = static_cast<std::int16_t>(std::clamp<std::int32_t>(
            change->returnPage, c.firstPageNumber, std::max(LastNumber(c), 1)));
    }
    // The pages behind the gap now start at `from`, so that is also where the moved pages begin;
    // the shift is downward, but only its parity counts.
    const lc::ErrCode joined = JoinSpreads(from, from, removed, s);
    if (err == lc::kNoErr)
        err = joined;
    if (removed > 0)
        sv.view->placePageIconBar(0);
    return ReenterPage(err, removed > 0 ? 1 : 0);
}

// ---- Commands ----------------------------------------------------------------------------------

void SetPageDialogRunners(const PageDialogRunners& runners)
{
    Runners() = runners;
}

lc::ErrCode DoInsertPages(const InsertPagesCommand* command, std::int16_t kind)
{
    PageServices sv;
    if (lc::ErrCode err = GetPageServices(&sv); err != lc::kNoErr)
        return err;
    const DEFAULTSREC& s = CurrentPub().settings;
    InsertPagesCommand values{};
    if (kind == 0) {
        InsertPagesRecord record{};
        DefaultInsertPagesRecord(&record);
        // A runner that isn't set and one that answers false both end the command as a success
        // without a change.
        if (!Runners().insertPages || !Runners().insertPages(&record))
            return lc::kNoErr;
        values = {record.where, record.count, record.leftMasterId, record.rightMasterId};
    } else if (kind == kCommandInsertPages && command) {
        values = *command;
    } else {
        return lc::Fail(lc::kErrRefused);
    }
    // The dialog's limits hold for a command record as much as for the dialog.
    std::int16_t reason = CheckInsertPosition(s, values.where);
    // The first failing test gives the reason for the alert, the position before the count.
    if (reason == 0)
        reason = CheckInsertCount(s, values.count);
    if (reason != 0) {
        sv.shell->errorAlertWithReason(kAlertInsertPagesFailed, reason);
        return lc::Fail(lc::kErrRefused);
    }
    sv.shell->setWaitCursor(1);
    // No return stands between here and resumeScriptRecording, so recording and the cursor are put
    // back after a failure too. Keep it that way when adding steps.
    sv.plugins->suspendScriptRecording();
    const lc::ErrCode err =
        InsertPageRecords(values.where, values.count, values.leftMasterId, values.rightMasterId);
    if (err != lc::kNoErr)
        sv.shell->errorAlertWithReason(kAlertInsertPagesFailed, static_cast<std::int16_t>(err));
    sv.plugins->resumeScriptRecording();
    sv.shell->setWaitCursor(0);
    return err;
}

lc::ErrCode DoRemovePages(const RemovePagesCommand* command, std::int16_t kind)
{
    PageServices sv;
    if (lc::ErrCode err = GetPageServices(&sv); err != lc::kNoErr)
        return err;
    const DEFAULTSREC& s = CurrentPub().settings;
    RemovePagesCommand values{};
    const bool fromDialog = kind == 0;
    if (fromDialog) {
        RemovePagesRecord record{};
        DefaultRemovePagesRecord(&record);
        if (!Runners().removePages || !Runners().removePages(&record))
            return lc::kNoErr;
        // Only the dialog asks; a command record removes its pages without a question.
        if (!ConfirmRemoval(*sv.shell))
            return lc::kNoErr;
        values = {record.from, record.count};
    } else if (kind == kCommandRemovePages && command) {
        values = *command;
    } else {
        return lc::Fail(lc::kErrRefused);
    }
    if (const std::int16_t reason = CheckRemoveRange(s, values.from, values.count); reason != 0) {
        sv.shell->errorAlertWithReason(kAlertRemovePagesFailed, reason);
        return lc::Fail(lc::kErrRefused);
    }
    // The events before and after a removal are sent for the dialog alone. A veto here ends the
    // command as a success, before the undo state is reset.
    if (fromDialog) {
        RemovePagesEvent event{values.from, values.count};
        if (LCEventVetoed(LCSetupAndDispatchEvent(kEventBeforeRemovePages, &event)))
            return lc::kNoErr;
    }
    sv.shell->setWaitCursor(1);
    const lc::ErrCode err = RemovePageRecords(values.from, values.count);
    if (err != lc::kNoErr)
        sv.shell->errorAlertWithReason(kAlertRemovePagesFailed, static_cast<std::int16_t>(err));
    sv.shell->setWaitCursor(0);
    if (fromDialog)
        LCSetupAndDispatchEvent(kEventAfterRemovePages, nullptr);
    return err;
}

// ---- Document setup ----------------------------------------------------------------------------

namespace {

// The fields of `kind` taken from `values` into *setup; false for a kind that does nothing.
bool TakeSetupFields(const DOCSETUP& values, std::int16_t kind, DOCSETUP* setup)
{
    // Only the fields of the one kind are taken; the others keep the document's present values, so
    // a caller needs to fill in no more than its kind uses.
    switch (kind) {
    case kSetupKindPageSize:
        setup->width = values.width;
        setup->height = values.height;
        // The orientation follows from the size and the one in `values` is not looked at. A square
        // page counts as portrait.
        setup->orientation = values.height >= values.width ? kSetupPortrait : kSetupLandscape;
        return true;
    case kSetupKindMargins:
        setup->topMargin = values.topMargin;
        setup->bottomMargin = values.bottomMargin;
        setup->insideMargin = values.insideMargin;
        setup->outsideMargin = values.outsideMargin;
        return true;
    case kSetupKindSides:
        setup->doubleSided = values.doubleSided;
        setup->facingPages = values.facingPages;
        return true;
    case kSetupKindNumbering:
        setup->firstPage = values.firstPage;
        // The page count belongs to this kind, so it can also lead ApplyDocumentSetup to insert or
        // remove pages.
        setup->pageCount = values.pageCount;
        setup->numberingWord = values.numberingWord;
        return true;
    case kSetupKindPageOption:
    case kSetupKindSetupWord:
        setup->dialogWord = values.dialogWord;
        return true;
    case kSetupKindAll:
        *setup = values;
        return true;
    default:
        return false;
    }
}

}  // namespace

lc::ErrCode ApplyDocumentSetup(const DOCSETUP* values, std::int16_t kind, std::int16_t)
{
    PageServices sv;
    if (lc::ErrCode err = GetPageServices(&sv); err != lc::kNoErr)
        return err;
    DOCSETUP old{};
    if (lc::ErrCode err = GetDocSetup(&old); err != lc::kNoErr)
        return err;
    // The changes are laid over a copy of the present setup, so the comparison below can find that
    // nothing is different and leave the document and its undo state alone.
    DOCSETUP setup = old;
    const bool fromDialog = kind == kSetupKindDialog;
    if (fromDialog) {
        if (!sv.shell->runDocSetupDialog(&setup))
            return lc::kNoErr;
    } else if (!values) {
        return lc::Fail(lc::kErrRefused);
    } else if (!TakeSetupFields(*values, kind, &setup)) {
        return lc::kNoErr;
    }
    if (std::memcmp(&setup, &old, sizeof setup) == 0)
        return lc::kNoErr;
    // The limits of a publication, whoever asks.
    if (!IsDocSetupUsable(setup) || setup.pageCount < 1 ||
        std::int32_t{setup.firstPage} + setup.pageCount - 1 > kMaxPageNumber)
        return lc::Fail(lc::kErrRefused);

    // `s` refers to the live settings and follows each step below, so the later comparisons of
    // page counts see the state reached by then.
    const DEFAULTSREC& s = CurrentPub().settings;
    ResetUndo(*sv.tools, kUndoStringDocSetup);
    // The first number first: its parity decides the sides of the pages (RenumberPubPages lays
    // them out again and moves the current page with it).
    if (setup.firstPage != s.firstPageNumber)
        if (lc::ErrCode err = RenumberPubPages(setup.firstPage, 1); err != lc::kNoErr)
            return err;
    if (lc::ErrCode err = LeavePage(*sv.tools); err != lc::kNoErr)
        return err;
    const bool toDouble = setup.doubleSided != 0;
    // Facing pages need a double-sided publication; the flag in the setup counts for nothing
    // without it.
    const bool toFacing = toDouble && setup.facingPages != 0;
    const bool sidesChange = IsDoubleSided(s) != toDouble || IsFacing(s) != toFacing;
    if (sidesChange) {
        // The present layout is kept for both relayouts. They run before ApplyDocSetup, so the
        // distance a page moves comes from the page size still in the settings.
        const std::int16_t d0 = Bit(IsDoubleSided(s));
        const std::int16_t f0 = Bit(IsFacing(s));
        if (lc::ErrCode err = RelayoutSpreads(kLeftMasterPageNumber, kRightMasterPageNumber, 0, d0, f0,
                                              Bit(toDouble), Bit(toFacing), 1);
            err != lc::kNoErr) {
            sv.shell->errorAlertWithReason(kAlertRelayoutMastersFailed,
                                           static_cast<std::int16_t>(err));
            return ReenterPage(err, 0);
        }
        if (s.pageCount > 0)
            if (lc::ErrCode err = RelayoutSpreads(s.firstPageNumber,
                                                  static_cast<std::int16_t>(LastNumber(s)), 0,
                                                  d0, f0, Bit(toDouble), Bit(toFacing), 1);
                err != lc::kNoErr) {
                sv.shell->errorAlertWithReason(kAlertRelayoutPagesFailed,
                                               static_cast<std::int16_t>(err));
                return ReenterPage(err, 0);
            }
    }
    if (lc::ErrCode err = ApplyDocSetup(&setup); err != lc::kNoErr)
        return ReenterPage(err, 0);
    // The page is entered before the page count changes because InsertPageRecords and
    // RemovePageRecords leave and enter it themselves.
    lc::ErrCode err = ReenterPage(lc::kNoErr, 1);
    // The page count asked for: pages added at the end or taken from it.
    if (err == lc::kNoErr && setup.pageCount > s.pageCount) {
        std::vector<MasterEntry> masters;
        err = ListMasters(&masters);
        if (err == lc::kNoErr) {
            // New pages get the first two masters of the list, or no master when there are fewer
            // than two.
            const std::int32_t left = masters.size() >= 2 ? masters[0].id : kNoMasterPageId;
            const std::int32_t right = masters.size() >= 2 ? masters[1].id : kNoMasterPageId;
            // With pages 1 to 10 and 14 asked for, this inserts 4 pages at 11, one past the last.
            err = InsertPageRecords(static_cast<std::int16_t>(LastNumber(s) + 1),
                                    static_cast<std::int16_t>(setup.pageCount - s.pageCount),
                                    left, right);
        }
        if (err != lc::kNoErr)
            sv.shell->errorAlertWithReason(kAlertPageCountFailed, static_cast<std::int16_t>(err));
    } else if (err == lc::kNoErr && setup.pageCount < s.pageCount) {
        // When the question is declined, the pages stay but the rest of the setup is already in
        // force, and the result is a success.
        if (!fromDialog || ConfirmRemoval(*sv.shell)) {
            // With first page 1, 10 pages and 7 asked for, the removal starts at 8 and takes 3.
            const auto from = static_cast<std::int16_t>(s.firstPageNumber + setup.pageCount);
            err = RemovePageRecords(from, static_cast<std::int16_t>(s.pageCount - setup.pageCount));
            if (err != lc::kNoErr)
                sv.shell->errorAlertWithReason(kAlertPageCountFailed,
                                               static_cast<std::int16_t>(err));
        }
    }
    // Reached after a failed change of the page count as well, since the setup itself has been
    // applied by then.
    sv.tools->invalPubView();
    return err;
}
