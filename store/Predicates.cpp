/*
 * Answers questions about a segment's selection, its page and the pasteboard, and turns page ids,
 * numbers and list indexes into one another. Group members and frame contents mostly answer from
 * flag bits stored on them, while other segments are tested by rectangle against the current
 * publication's two pages. Those rectangle tests read leftPageAbsent and rightPagePresent, which
 * SetCurrentPageNumber sets, so that state has to fit the spread being asked about.
 * GetSegPageOfSpread therefore switches it for another spread and puts it back afterwards.
 * ReassignSegPage builds on all of this to write a text block's new page into its story's block
 * entry.
 */
#include "store/Predicates.h"

#include "store/Groups.h"
#include "store/services/ToolsServices.h"

#include "platform/base/ByteOrder.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

namespace {

const DocumentState& Globals()
{
    return CurrentPub();
}

bool IsMember(const SEGMENT& seg)
{
    return (seg.flags2 & kSeg2GroupMember) != 0;
}
bool IsInFrameOrProxy(const SEGMENT& seg)
{
    return seg.frameKey != -1 || (seg.frameFlags & kFrameIsContent) != 0;
}
bool IsProxyOfSelectedFrame(const SEGMENT& seg)
{
    // Both bits are needed: the segment is a frame's content and the frame holding it is selected.
    constexpr std::uint16_t kBoth = kFrameIsContent | kFrameHolderSelected;
    return (seg.frameFlags & kBoth) == kBoth;
}

// The smallest rectangle covering both: {0, 0, 10, 10} and {5, -5, 20, 8} give {0, -5, 20, 10}. An
// empty rectangle gets no special treatment and still stretches the result.
ShortRect UnionRect(ShortRect a, ShortRect b)
{
    ShortRect r;
    r.left = a.left < b.left ? a.left : b.left;
    r.top = a.top < b.top ? a.top : b.top;
    r.right = a.right > b.right ? a.right : b.right;
    r.bottom = a.bottom > b.bottom ? a.bottom : b.bottom;
    return r;
}

// The rectangle the pasteboard and page-side tests use.
ShortRect TestRectOf(const SEGMENT& seg)
{
    ShortRect rect = seg.bounds;
    // Text blocks and segments with wrapMode 1 are tested by their stored bounds alone. For the
    // others the tools' rectangle is joined to the stored one, so the result can grow but never
    // gets smaller than the stored bounds.
    if (GetSegKind(seg) == kSegKindText || seg.wrapMode == 1)
        return rect;
    // Without the tools the failure is recorded and the stored bounds stand, as they do when
    // the tools cannot compute the transformed bounds: a predicate has no code to answer.
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) != lc::kNoErr)
        return rect;
    ShortRect transformed;
    // `transformed` is uninitialised until the call succeeds, so it is read only on a true answer.
    if (tools->getSegBounds(&seg, &transformed))
        rect = UnionRect(rect, transformed);
    return rect;
}

bool OnPasteboardBits(const SEGMENT& seg)
{
    // The order of the tests decides which record of the pasteboard state counts. A member with a
    // group key uses its group bit; a member whose groupKey is -1 falls through to the frame bit
    // or, outside a frame, to the rectangle test.
    if (IsMember(seg) && seg.groupKey != -1)
        return (seg.flags2 & kSeg2OnPasteboard) != 0;
    if (IsInFrameOrProxy(seg))
        return (seg.frameFlags & kFrameOnPasteboard) != 0;
    return IsSegOnPasteboard(&seg);
}

// Copies 258 bytes from `p` when all of them can be read; false otherwise.
bool CopyReadable(const void* p, SEGMENT* out)
{
    if (!p)
        return false;
    iovec local{out, sizeof(SEGMENT)};
    iovec remote{const_cast<void*>(p), sizeof(SEGMENT)};
    // The process reads its own memory through the kernel, so a bad address comes back as EFAULT
    // or a short count instead of raising a signal.
    const ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    if (got == static_cast<ssize_t>(sizeof(SEGMENT)))
        return true;
    // A short count means that only the start of the record is mapped, which is as useless to the
    // caller as no record.
    if (got >= 0 || errno == EFAULT)
        return false;
    // The kernel refuses the probe itself (a sandbox): the pointer is taken as it is.
    std::memcpy(out, p, sizeof(SEGMENT));
    return true;
}

// An open list that closes itself.
class ReadList {
public:
    ReadList(HSTORE store, std::int16_t id)
    {
        // A failed open is not reported. Get() then gives 0, and the callers in this file carry on
        // with it and treat a negative index as not found.
        if (id == -1 || FSOpenList(store, id, 0, &m_list) != lc::kNoErr)
            m_list = 0;
    }
    ~ReadList()
    {
        if (m_list)
            lc::IgnoreCode(FSCloseList(m_list), "a read-only handle of a lookup");
    }
    // A copy would close the same handle a second time, so copying is ruled out.
    ReadList(const ReadList&) = delete;
    ReadList& operator=(const ReadList&) = delete;
    HSTORELIST Get() const { return m_list; }

private:
    HSTORELIST m_list = 0;
};

// The 32-bit field at byte `at` of element `index`, when the element is long enough.
bool ReadRecordI32(HSTORELIST list, std::int32_t index, std::size_t at, std::int32_t* out)
{
    // TakeMasterPartner passes index - 1, which is -1 for the first record, and this refuses it.
    // An index past the end is not checked here and relies on FSLockElement answering null. The
    // size test keeps the four bytes inside the element.
    if (index < 0 || FSGetListElementSize(list) < at + 4)
        return false;
    const std::uint8_t* p = FSLockElement(list, index, 0);
    if (!p)
        return false;
    // Copied bytewise because a field inside a packed record need not be aligned for a direct
    // 32-bit read.
    std::memcpy(out, p + at, sizeof *out);
    return true;
}
bool ReadRecordU16(HSTORELIST list, std::int32_t index, std::size_t at, std::uint16_t* out)
{
    if (index < 0 || FSGetListElementSize(list) < at + 2)
        return false;
    const std::uint8_t* p = FSLockElement(list, index, 0);
    if (!p)
        return false;
    std::memcpy(out, p + at, sizeof *out);
    return true;
}

constexpr std::size_t kPageIdAt = offsetof(PageRecord, id);
constexpr std::size_t kPageMasterIdAt = offsetof(PageRecord, masterId);
constexpr std::size_t kMasterKindAt = offsetof(MasterPageRecord, kind);
// A master record contains a whole PageRecord, so the offset of its id is the sum of two offsets.
constexpr std::size_t kMasterIdAt = offsetof(MasterPageRecord, page) + offsetof(PageRecord, id);

bool IsSingleMasterKind(std::uint16_t kind)
{
    return kind == kMasterKindSingle0 || kind == kMasterKindSingle1;
}

std::int32_t CurrentPageId()
{
    return Globals().page.id;
}
bool CurrentPageIsMaster()
{
    return (Globals().page.flags & kPageIsMaster) != 0;
}

// The partner of a master record at `index` by its kind: kinds 1 and 3 give the previous
// record to the left, kinds 0 and 2 the next one to the right.
void TakeMasterPartner(HSTORELIST masters, std::int32_t index, std::int32_t* left,
                       std::int32_t* right)
{
    // At most one of the two outputs is written, and neither when the neighbour cannot be read.
    // Callers must set both to the page's own id first.
    std::uint16_t kind = 0;
    if (!ReadRecordU16(masters, index, kMasterKindAt, &kind))
        return;
    std::int32_t id = 0;
    if (kind == kMasterKindSingle1 || kind == kMasterKindRight) {
        if (ReadRecordI32(masters, index - 1, kMasterIdAt, &id))
            *left = id;
    } else if (kind == kMasterKindSingle0 || kind == kMasterKindLeft) {
        if (ReadRecordI32(masters, index + 1, kMasterIdAt, &id))
            *right = id;
    }
}

// The partner of the ordinary page at `index` on a facing spread, -1 when it stands alone;
// *partnerIsLeft tells its side.
std::int32_t PagePartnerIndex(const DEFAULTSREC& s, HSTORELIST pages, std::int32_t index,
                              bool* partnerIsLeft)
{
    const bool rtl = IsRightToLeft(s);
    const std::int32_t count = static_cast<std::int32_t>(FSGetListElementCount(pages));
    // An even page number pairs with the next page, an odd one with the previous. With
    // firstPageNumber 1, index 1 is page 2 and pairs with index 2 (page 3), on the right when
    // reading left to right. Index 0 is page 1 and stands alone, as does an even last page.
    if (((index + s.firstPageNumber) & 1) == 0) {
        *partnerIsLeft = rtl;
        return index + 1 < count ? index + 1 : -1;
    }
    *partnerIsLeft = !rtl;
    return index != 0 ? index - 1 : -1;
}

}  // namespace

// ---- Exported predicates ------------------------------------------------------------------

int ExpIsSegSelected(SEGMENT* seg)
{
    return seg && (seg->flags & kSegSelected) != 0 ? 1 : 0;
}

int ExpIsSegDeleted(SEGMENT* seg)
{
    return seg && (seg->flags & kSegDeleted) != 0 ? 1 : 0;
}

int ExpIsProxyDeleted(SEGMENT* seg)
{
    return seg && (seg->frameFlags & kFrameIsContent) != 0 && (seg->flags & kSegDeleted) != 0
               ? 1
               : 0;
}

int ExpIsSegNullDeleted(SEGMENT* seg)
{
    return seg && GetSegKind(*seg) == kSegKindNone && (seg->flags & kSegDeleted) != 0 ? 1 : 0;
}

int ExpIsSegOnPasteBd(SEGMENT* seg)
{
    // Works on a copy, so a pointer that cannot be read answers 0. IsSegOnPasteBdInPlace checks
    // for null only and reads the segment directly.
    SEGMENT copy;
    if (!CopyReadable(seg, &copy))
        return 0;
    return OnPasteboardBits(copy) ? 1 : 0;
}

int IsSegOnPasteBdInPlace(SEGMENT* seg)
{
    return seg && OnPasteboardBits(*seg) ? 1 : 0;
}

int ExpIsSegOnLeftPage(SEGMENT* seg)
{
    return IsSegOnLeftPage(seg) ? 1 : 0;
}

int ExpIsLayerSelSegOnPage(SEGMENT* seg)
{
    if (!seg)
        return 0;
    const bool proxyOfSelected = IsProxyOfSelectedFrame(*seg);
    // The content of a selected frame goes along with its holder even when its own layer key is
    // not the moving one.
    if (seg->layerKey != kMovingLayerKey && !proxyOfSelected)
        return 0;
    const bool selected = (seg->flags & kSegSelected) != 0;
    const bool member = IsMember(*seg);
    // A selected segment outside any group is tested by its rectangle, not by stored bits.
    if (selected && !member)
        return IsSegOnPasteboard(seg) ? 0 : 1;
    if (selected && GetSegKind(*seg) != kSegKindGroup)
        return IsSegOnPasteboard(seg) ? 0 : 1;   // leaves its group after the move
    constexpr std::uint16_t kSelectedMember = kSeg2GroupMember | kSeg2GroupSelected;
    // Past this test remain selected groups nested in another group and unselected members of a
    // selected group. Anything else qualifies only as the content of a selected frame whose
    // pasteboard bit is clear.
    if (!selected && (seg->flags2 & kSelectedMember) != kSelectedMember)
        return proxyOfSelected && (seg->frameFlags & kFrameOnPasteboard) == 0 ? 1 : 0;
    // These segments move as part of a group, so the group's pasteboard bit decides and not their
    // own rectangle.
    return (seg->flags2 & kSeg2OnPasteboard) == 0 ? 1 : 0;
}

int IsTopSegSelected(SEGMENT* seg)
{
    if (!seg)
        return 0;
    const bool member = IsMember(*seg);
    // A selected member of a group counts only when it is a group itself; a selected plain member
    // answers 0.
    if ((seg->flags & kSegSelected) != 0)
        return !member || GetSegKind(*seg) == kSegKindGroup ? 1 : 0;
    // An unselected member counts through its group's selection, but not when it sits in a frame
    // or is a frame's content.
    return member && (seg->flags2 & kSeg2GroupSelected) != 0 && seg->frameKey == -1 &&
                   (seg->frameFlags & kFrameIsContent) == 0
               ? 1
               : 0;
}

int IsGroupSegmentMarked(SEGMENT* seg)
{
    constexpr std::uint16_t kMarkedMember = kSeg2GroupMember | kSeg2GroupMark;
    return seg && (seg->flags2 & kMarkedMember) == kMarkedMember ? 1 : 0;
}

lc::ErrCode MoveLayerSelection(HSTORELIST source, HSTORELIST target, std::int32_t index)
{
    // A wrong element size has two causes: a handle without list fields is a bad handle, while two
    // valid handles mean a list of another type.
    if (FSGetListElementSize(source) != sizeof(SEGMENT) ||
        FSGetListElementSize(target) != sizeof(SEGMENT))
        return lc::Fail(FSGetListFields(source) && FSGetListFields(target) ? kErrStoreWrongType
                                                                           : lc::kErrBadHandle);
    // Comparing ids as well catches one list opened under two handles.
    if (source == target || FSGetListId(source) == FSGetListId(target))
        return lc::Fail(kErrStoreBadArgument);
    // The members that leave their group, noted by key before anything moves.
    std::vector<std::int32_t> leaving;
    const std::int32_t count = static_cast<std::int32_t>(FSGetListElementCount(source));
    for (std::int32_t i = 0; i < count; ++i) {
        auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(source, i, 0));
        if (!seg)
            return FSIterStatus(source);
        // Applies the same predicate as the move below, so a key is noted only for a segment that
        // is due to move. Groups are left out because they keep their membership in the outer
        // group.
        if ((seg->flags & kSegSelected) != 0 && IsMember(*seg) &&
            GetSegKind(*seg) != kSegKindGroup && ExpIsLayerSelSegOnPage(seg) != 0) {
            // Growing the vector can throw; the exception is turned into an error code here, and
            // the scan's lock is released first.
            try {
                const std::int32_t key = seg->key;   // out of the packed record
                leaving.push_back(key);
            } catch (const std::bad_alloc&) {
                lc::IgnoreCode(FSReleaseElement(source), "failing already");
                return lc::Fail(lc::kErrNoMemory);
            }
        }
    }
    lc::IgnoreCode(FSReleaseElement(source), "the scan's lock");
    const lc::ErrCode moved =
        FSMoveByPredicate(source, &AsStorePredicate<ExpIsLayerSelSegOnPage>, target, index, nullptr);
    // When the move fails, no segment has lost its group membership yet.
    if (moved != lc::kNoErr)
        return moved;
    for (const std::int32_t key : leaving) {
        // Looked up by key because the move gives the segments new indexes. A key that is not
        // found in the target is skipped.
        const std::int32_t at = FSIndexOfId(target, key);
        auto* seg = at >= 0 ? reinterpret_cast<SEGMENT*>(FSLockElement(target, at, 0)) : nullptr;
        if (!seg)
            continue;
        // With the member bit cleared the old group bits no longer apply, so OnPasteboardBits and
        // IsSegOnLeftPage go by frame bits or by the rectangle from now on.
        seg->groupKey = -1;
        seg->flags2 = static_cast<std::uint16_t>(
            seg->flags2 & ~(kSeg2GroupMember | kSeg2OnPasteboard | kSeg2LeftPage));
        if (const lc::ErrCode err = MarkListDirty(target); err != lc::kNoErr)
            return err;
    }
    return FSReleaseElement(target);
}

// ---- Pasteboard and page side ---------------------------------------------------------------

int RectsOverlap(ShortRect a, ShortRect b)
{
    // Edges are included, so rectangles that merely touch overlap: {0, 0, 10, 10} and {10, 0, 20,
    // 10} answer 1.
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom ? 1
                                                                                            : 0;
}

bool SameShortRect(ShortRect a, ShortRect b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool IsSegOnPasteboard(const SEGMENT* seg)
{
    if (!seg)
        return false;
    const DocumentState& g = Globals();
    const ShortRect leftPage = g.settings.leftPage;
    const ShortRect rightPage = g.settings.rightPage;
    ShortRect spread;
    // The pages meet at x 0. Without a left page the spread starts there, and without a right page
    // it ends there. Top and bottom come from the right page's rectangle even when only the left
    // page is shown.
    spread.left = g.leftPageAbsent != 0 ? 0 : leftPage.left;
    spread.right = g.rightPagePresent != 0 ? rightPage.right : 0;
    spread.top = rightPage.top;
    spread.bottom = rightPage.bottom;
    // Since touching counts as overlap, a segment that only meets the spread's edge is still on
    // the page.
    return RectsOverlap(TestRectOf(*seg), spread) == 0;
}

bool IsSegBoundsOnLeftPage(const SEGMENT* seg)
{
    if (!seg)
        return false;
    ShortRect rect = TestRectOf(*seg);
    // Moves the left edge in by one so that touching the page's right edge is not enough. With a
    // left page ending at 0, a segment from 0 to 50 is tested from 1 and is not on it. A rectangle
    // of no width is left alone, as it would otherwise turn inside out.
    if (rect.left < rect.right)
        rect.left = static_cast<std::int16_t>(rect.left + 1);
    return RectsOverlap(rect, Globals().settings.leftPage) != 0;
}

bool IsSegOnLeftPage(const SEGMENT* seg)
{
    if (!seg)
        return false;
    // The member bit alone decides here; unlike in OnPasteboardBits, a groupKey of -1 makes no
    // difference.
    if (IsMember(*seg))
        return (seg->flags2 & kSeg2LeftPage) != 0;
    if (IsInFrameOrProxy(*seg))
        return (seg->frameFlags & kFrameLeftPage) != 0;
    return IsSegBoundsOnLeftPage(seg);
}

// ---- Page ids and numbers -------------------------------------------------------------------

std::int32_t PageNumberToIndex(std::int32_t number)
{
    // Numbers from kFirstMasterPageNumber up are indexes into the master list, the rest count from
    // firstPageNumber: with 5 as the first number, page 7 has index 2. The range is not checked,
    // so page 3 would give -2.
    if (number >= kFirstMasterPageNumber)
        return number - kFirstMasterPageNumber;
    return number - Globals().settings.firstPageNumber;
}

std::int32_t PageIdToIndex(HSTORELIST pageList, std::int32_t pageId, bool raw)
{
    // These four ids have fixed answers, given before any lookup and whatever `raw` says.
    switch (pageId) {
    case -2: return 0x7FF2;
    case -3: return 0x7FF3;
    case -4: return 0x7FF4;
    case -6: return 0x7FF5;
    default: break;
    }
    // The remaining special ids stand for the current page.
    if (IsSpecialPageId(pageId))
        pageId = CurrentPageId();
    const std::int32_t index = FSIndexOfId(pageList, pageId);
    if (index < 0)
        return -1;
    // Raw gives the list index, otherwise the page number: index 2 with first number 5 gives 7.
    return raw ? index : index + Globals().settings.firstPageNumber;
}

bool IsRightPageNum(const DEFAULTSREC* settings, std::int32_t n)
{
    if (!settings)
        return false;
    const bool rtl = IsRightToLeft(*settings);
    // Double-sided, the right page is the odd one, or the even one when reading right to left.
    // Single-sided, every page is a right page, or none is when reading right to left.
    if (IsDoubleSided(*settings))
        return rtl ? (n & 1) == 0 : (n & 1) != 0;
    return !rtl;
}

bool SetCurrentPageNumber(std::int16_t n, bool master)
{
    CurrentPubChange change;
    DocumentState& g = *change;
    DEFAULTSREC& s = g.settings;
    s.currentPage = n;
    s.options916 = static_cast<std::uint16_t>(master ? s.options916 | kDefaultsOnMasterPage
                                                     : s.options916 & ~kDefaultsOnMasterPage);
    const bool facing = IsFacing(s);
    const bool twoSided = IsDoubleSided(s);
    const bool rtl = IsRightToLeft(s);
    const bool even = (n & 1) == 0;
    const bool singleMaster = master && IsSingleMasterKind(g.master.kind);
    bool spread;
    if (!master) {
        // With pages 1 to 4, pages 2 and 3 form a spread, while page 1 (first and odd) and page 4
        // (last and even) stand alone. A first page with an even number does pair with the next
        // one, unless it is also the last.
        const std::int32_t last = s.firstPageNumber + s.pageCount - 1;
        spread = facing && !(n == s.firstPageNumber && !even) && !(n == last && even);
    } else {
        spread = facing && twoSided && !singleMaster;
    }
    bool left;
    bool right;
    if (!master && rtl) {
        if (spread) {
            left = right = true;
        } else {
            // Reading right to left, a lone even page of a double-sided publication lies on the
            // right; any other lone page lies on the left.
            right = twoSided && even;
            left = !right;
        }
    } else if (master && !twoSided && rtl) {
        left = true;
        right = false;
    } else {
        left = spread || (twoSided && even);
        // singleMaster keeps the right side present even when n is even.
        right = spread || !twoSided || !even || singleMaster;
    }
    // The two fields have opposite senses: the left one is 1 when its page is missing, the right
    // one when its page is there.
    g.leftPageAbsent = left ? 0 : 1;
    g.rightPagePresent = right ? 1 : 0;
    return spread;
}

void GetSpreadPageIdsOrCurrent(std::int32_t pageId, bool master, std::int32_t* leftId,
                               std::int32_t* rightId)
{
    if (!leftId || !rightId)
        return;
    const DocumentState& g = Globals();
    // For a special id the caller's `master` is replaced too, so that the id is looked up in the
    // list the current page belongs to.
    if (IsSpecialPageId(pageId)) {
        pageId = CurrentPageId();
        master = CurrentPageIsMaster();
    }
    *leftId = *rightId = pageId;
    if (!IsFacing(g.settings))
        return;
    if (master) {
        ReadList masters(g.store, g.settings.masterListId);
        const std::int32_t index = FSIndexOfId(masters.Get(), pageId);
        if (index >= 0)
            TakeMasterPartner(masters.Get(), index, leftId, rightId);
        return;
    }
    ReadList pages(g.store, g.settings.pageListId);
    const std::int32_t index = FSIndexOfId(pages.Get(), pageId);
    // Both outputs already hold pageId, so an id that is not in the list is answered as a page
    // standing alone.
    if (index < 0)
        return;
    bool partnerIsLeft = false;
    const std::int32_t partner = PagePartnerIndex(g.settings, pages.Get(), index, &partnerIsLeft);
    std::int32_t id = 0;
    if (partner >= 0 && ReadRecordI32(pages.Get(), partner, kPageIdAt, &id))
        (partnerIsLeft ? *leftId : *rightId) = id;
}

void GetSpreadMasterIds(std::int32_t pageId, bool master, std::int32_t* leftId,
                        std::int32_t* rightId)
{
    if (!leftId || !rightId)
        return;
    const DocumentState& g = Globals();
    if (master) {
        *leftId = *rightId = pageId;
        if (pageId == kNoMasterPageId)
            return;
        if (IsSpecialPageId(pageId))
            pageId = CurrentPageId();
        ReadList masters(g.store, g.settings.masterListId);
        std::int32_t index = FSIndexOfId(masters.Get(), pageId);
        // An id that is not in the master list falls back on the current master page, and both
        // outputs are then set again from it.
        if (index < 0) {
            pageId = g.master.page.id;
            index = FSIndexOfId(masters.Get(), pageId);
        }
        *leftId = *rightId = pageId;
        if (index >= 0)
            TakeMasterPartner(masters.Get(), index, leftId, rightId);
        return;
    }
    // Remembered before the id is replaced, because a special id gets the current page's master on
    // both sides, without a search for the facing page.
    const bool special = IsSpecialPageId(pageId);
    if (special)
        pageId = CurrentPageId();
    ReadList pages(g.store, g.settings.pageListId);
    const std::int32_t index = FSIndexOfId(pages.Get(), pageId);
    std::int32_t masterId = g.page.masterId;
    if (index >= 0)
        ReadRecordI32(pages.Get(), index, kPageMasterIdAt, &masterId);   // else the current's
    *leftId = *rightId = masterId;
    if (!IsFacing(g.settings) || special || index < 0)
        return;
    bool partnerIsLeft = false;
    const std::int32_t partner = PagePartnerIndex(g.settings, pages.Get(), index, &partnerIsLeft);
    std::int32_t partnerMaster = 0;
    if (partner >= 0 && ReadRecordI32(pages.Get(), partner, kPageMasterIdAt, &partnerMaster))
        (partnerIsLeft ? *leftId : *rightId) = partnerMaster;
}

std::int32_t GetSegPageOfSpread(const SEGMENT* seg, std::int32_t leftId, std::int32_t rightId,
                                bool master)
{
    if (!seg)
        return kPasteboardPageId;
    const DocumentState& g = Globals();
    const std::int32_t current = CurrentPageId();
    // The state is switched only when neither id is the current page, since otherwise it already
    // describes the spread being asked about.
    const bool switchSpread = !IsSpecialPageId(rightId) && leftId != current && rightId != current;
    // The spread state of the current page, put back after the test.
    const std::int16_t savedPage = g.settings.currentPage;
    const std::uint16_t savedOptions = g.settings.options916;
    const std::int16_t savedLeftAbsent = g.leftPageAbsent;
    const std::int16_t savedRightPresent = g.rightPagePresent;
    if (switchSpread) {
        ReadList pages(g.store, master ? g.settings.masterListId : g.settings.pageListId);
        // For masters the raw index serves as the number, for ordinary pages the page number does.
        // When the id is not found, the test runs against the current spread.
        const std::int32_t number = PageIdToIndex(pages.Get(), rightId, master);
        if (number >= 0)
            SetCurrentPageNumber(static_cast<std::int16_t>(number), master);
    }
    std::int32_t answer;
    // A member goes by its group bits alone, even with a groupKey of -1, where OnPasteboardBits
    // would look further.
    if (IsMember(*seg)) {
        if ((seg->flags2 & kSeg2OnPasteboard) != 0)
            answer = kPasteboardPageId;
        else
            answer = (seg->flags2 & kSeg2LeftPage) != 0 ? leftId : rightId;
    } else if (OnPasteboardBits(*seg)) {
        answer = kPasteboardPageId;
    } else {
        answer = IsSegOnLeftPage(seg) ? leftId : rightId;
    }
    // Puts back the four fields SetCurrentPageNumber writes; without this the current page would
    // keep the state of the other spread.
    if (switchSpread) {
        CurrentPubChange change;
        change->settings.currentPage = savedPage;
        change->settings.options916 = savedOptions;
        change->leftPageAbsent = savedLeftAbsent;
        change->rightPagePresent = savedRightPresent;
    } else if (master && !g.applyingMasters && answer == leftId &&
               IsSingleMasterKind(g.master.kind)) {
        // While the current master is of a single kind and masters are not being applied, the left
        // side is answered as the right page.
        answer = rightId;
    }
    return answer;
}

// Story records (type 26) and the entries of a story's block list (type 27), as far as the
// page of a text block is kept in them.
namespace {
constexpr std::size_t kStoryFlagsByteAt = 24;
constexpr std::uint8_t kStoryPagesChanged = 0x04;
constexpr std::size_t kEntryPageIdAt = 6;      // 32 bits
constexpr std::size_t kEntryFlagsAt = 18;      // 16 bits
constexpr std::uint16_t kEntryPageChanged = 0x0010;
constexpr std::uint16_t kEntryOnMaster = 0x0040;
constexpr std::uint16_t kEntryRecompose = 0x0004;
// ReassignSegPage refuses lists with other element sizes, so the fixed offsets stay inside the
// record: the entry's flags end at byte 20 of 24.
constexpr std::size_t kStoryRecordSize = 40;
constexpr std::size_t kBlockEntrySize = 24;

// An open list that closes itself, writable.
class EditList {
public:
    EditList(HSTORE store, std::int16_t id)
    {
        if (id == -1 || FSOpenList(store, id, 1, &m_list) != lc::kNoErr)
            m_list = 0;
    }
    ~EditList()
    {
        if (m_list)
            lc::IgnoreCode(FSCloseList(m_list), "the writes were marked already");
    }
    EditList(const EditList&) = delete;
    EditList& operator=(const EditList&) = delete;
    HSTORELIST Get() const { return m_list; }

private:
    HSTORELIST m_list = 0;
};
}  // namespace

// Answers 1 when the block's entry was rewritten, and 0 when nothing changed or when the story,
// its block list or the entry cannot be reached.
int ReassignSegPage(const SEGMENT* block, const ShortRect* oldBounds)
{
    if (!block || GetSegKind(*block) != kSegKindText)
        return 0;
    const DocumentState& g = Globals();
    EditList stories(g.store, g.settings.storyListId);
    if (FSGetListElementSize(stories.Get()) != kStoryRecordSize)
        return 0;
    const std::int32_t storyIndex = FSIndexOfId(stories.Get(), block->text.storyId);
    std::uint8_t* story = storyIndex >= 0 ? FSLockElement(stories.Get(), storyIndex, 0) : nullptr;
    if (!story)
        return 0;
    const auto blockListId = static_cast<std::int16_t>(lc::LoadLE16(story + kStoryBlockListAt));
    EditList entries(g.store, blockListId);
    if (FSGetListElementSize(entries.Get()) != kBlockEntrySize)
        return 0;
    const std::int32_t entryIndex = FSIndexOfId(entries.Get(), block->text.blockEntryId);
    std::uint8_t* entry = entryIndex >= 0 ? FSLockElement(entries.Get(), entryIndex, 0) : nullptr;
    if (!entry)
        return 0;

    const bool onMaster = CurrentPageIsMaster();
    std::int32_t left = 0;
    std::int32_t right = 0;
    GetSpreadPageIdsOrCurrent(CurrentPageId(), onMaster, &left, &right);
    // Both ids start out as the current page and at most one is replaced by its partner, so the
    // test normally runs without switching the spread.
    const std::int32_t pageId = GetSegPageOfSpread(block, left, right, onMaster);
    bool pasteboardChanged = false;
    if (oldBounds) {
        // A copy carries the old bounds, so the block itself stays untouched. Text is tested by
        // its stored bounds, so replacing them is enough to repeat the test for the old position.
        SEGMENT before = *block;
        ShortRect grown = *oldBounds;
        grown.right = static_cast<std::int16_t>(grown.right + 1);
        grown.bottom = static_cast<std::int16_t>(grown.bottom + 1);
        before.bounds = grown;
        // Catches a block that crossed the edge of the pasteboard although its kept page id is the
        // same. Both sides use the rectangle test, not the stored bits.
        pasteboardChanged = IsSegOnPasteboard(&before) != IsSegOnPasteboard(block);
    }
    const auto kept = static_cast<std::int32_t>(lc::LoadLE32(entry + kEntryPageIdAt));
    // Returning before any write leaves both lists unmarked when there is nothing to record.
    if (kept == pageId && !pasteboardChanged)
        return 0;

    lc::StoreLE32(entry + kEntryPageIdAt, static_cast<std::uint32_t>(pageId));
    std::uint16_t flags = lc::LoadLE16(entry + kEntryFlagsAt);
    flags |= kEntryPageChanged | kEntryRecompose;
    // The master bit is kept only for a block lying on a master page; on the pasteboard it is
    // cleared, even while a master is being shown.
    if (onMaster && pageId != kPasteboardPageId)
        flags |= kEntryOnMaster;
    else
        flags = static_cast<std::uint16_t>(flags & ~kEntryOnMaster);
    lc::StoreLE16(entry + kEntryFlagsAt, flags);
    // The change is noted in the story as well as in the entry, so both lists have to be marked as
    // changed.
    story[kStoryFlagsByteAt] |= kStoryPagesChanged;
    lc::IgnoreCode(MarkListDirty(entries.Get()), "the entry was just locked through it");
    lc::IgnoreCode(MarkListDirty(stories.Get()), "the story was just locked through it");
    return 1;
}
