/*
 * Turns page, master and object records into the facts the layout rules read. TakePageSnapshot
 * copies the two record lists and the settings before the change; DescribeOldPage then works
 * mainly from that copy and shifts its positions by the page offset, while DescribeNewPage reads
 * the live state. The facts' side must be set before describing, and the old page rectangles must
 * be saved by then, since the guide and object filters compare against them. Lists in the facts
 * are appended to, so a reused struct has to be emptied first.
 */
#include "tools/adjust/LayoutDescribe.h"

#include "store/Layers.h"
#include "store/Scopes.h"
#include "store/Segment.h"
#include "store/StoreLists.h"
#include "tools/Autoflow.h"
#include "tools/Guides.h"
#include "view/PageOffsets.h"

#include <algorithm>
#include <cstring>

namespace {

// Reads a whole store list with one call. A list id of zero or below counts as an empty list and
// succeeds. The element size has to equal sizeof(Record), because the bytes go straight into the
// structs.
template <typename Record>
lc::ErrCode ReadAll(std::int16_t listId, std::vector<Record>* out)
{
    out->clear();
    if (listId <= 0)
        return lc::kNoErr;
    HSTORELIST list = 0;
    if (lc::ErrCode err = OpenStoreList(CurrentPub().store, listId, 0, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    if (FSGetListElementSize(list) != sizeof(Record))
        return lc::Fail(kErrStoreWrongType);
    out->resize(FSGetListElementCount(list));
    if (out->empty())
        return lc::kNoErr;
    return FSReadBytes(list, 0, static_cast<std::uint32_t>(out->size()), out->data());
}

// The gutters are two little-endian 16-bit words in a row: side 0 at kPageLayoutWord2At, side 1
// two bytes further.
std::uint16_t Gutter(const PageRecord& page, int side)
{
    return lc::LoadLE16(PageBytes(page) + kPageLayoutWord2At + 2 * static_cast<std::size_t>(side));
}

// Linear search by page id; both kNoMasterPageId and -1 mean no master. `at` is written only on a
// hit, and the returned pointer lasts only as long as z.masters is not resized.
const MasterPageRecord* MasterById(const PageSnapshot& z, std::int32_t id, std::size_t* at)
{
    if (id == kNoMasterPageId || id == -1)
        return nullptr;
    for (std::size_t i = 0; i < z.masters.size(); ++i)
        if (z.masters[i].page.id == id) {
            *at = i;
            return &z.masters[i];
        }
    return nullptr;
}

void AddColumns(const PageRecord& c, int o, std::int32_t dx, std::int32_t isNew, std::int16_t side,
                ColumnInfoFact* info, std::vector<TextColumnFact>* list)
{
    const std::int16_t n = PageColumnCount(c, o);   // at most 21
    // Callers preset *info to zero columns, so returning here still leaves a usable fact. A count
    // of 0 goes on and records the gutter without any text column.
    if (n < 0 || PageColumnsRunDown(c, o))
        return;
    *info = {static_cast<std::uint16_t>(n), Gutter(c, o), isNew, side};
    // Columns are numbered from 1 and shifted by dx: the first column at 100 to 300 with dx 50
    // becomes number 1 at 150 to 350.
    for (std::int16_t i = 0; i < n; ++i) {
        std::int16_t l = 0, r = 0;
        GetPageColumn(c, o, i, &l, &r);
        list->push_back({l + dx, r + dx, static_cast<std::uint16_t>(i + 1), isNew, side});
    }
}

}  // namespace

lc::ErrCode TakePageSnapshot(PageSnapshot* z)
{
    const DocumentState& g = CurrentPub();
    // Everything is gathered in a local and moved out at the end, so a store error leaves *z as it
    // was.
    PageSnapshot taken;
    if (lc::ErrCode err = ReadAll(g.settings.pageListId, &taken.pages); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ReadAll(g.settings.masterListId, &taken.masters); err != lc::kNoErr)
        return err;
    taken.settings = g.settings;
    taken.firstPage = g.settings.firstPageNumber;
    // Inclusive: first page 5 with 3 pages gives 7.
    taken.lastPage = static_cast<std::int16_t>(g.settings.firstPageNumber + g.settings.pageCount - 1);
    taken.facing = IsDoubleSided(g.settings) && IsFacing(g.settings);
    taken.doubleSided = IsDoubleSided(g.settings);
    // When there is no object list of the expected element size, shownListId stays -1, which
    // CollectObjectFacts takes as "filter nothing".
    if (g.pageObjects != 0 && FSGetListElementSize(g.pageObjects) == sizeof(SEGMENT)) {
        taken.shownListId = g.page.objectListId;
        const auto n = static_cast<std::int32_t>(FSGetListElementCount(g.pageObjects));
        for (std::int32_t i = 0; i < n; ++i) {
            SEGMENT s{};
            if (FSReadBytes(g.pageObjects, i, 1, &s) == lc::kNoErr)
                taken.shownKeys.push_back(std::int32_t{s.key});
        }
        // CollectObjectFacts looks keys up with binary_search, which needs this order.
        std::sort(taken.shownKeys.begin(), taken.shownKeys.end());
    }
    taken.taken = true;
    *z = std::move(taken);
    return lc::kNoErr;
}

// Needs a filled snapshot, since the page slot is counted from its firstPage: current page 7 with
// first page 5 replaces slot 2. An index outside the lists changes nothing.
void SnapshotCurrentPage(PageSnapshot* z)
{
    const DocumentState& g = CurrentPub();
    if (IsOnMasterPage(g.settings)) {
        const std::int32_t c = g.settings.currentPage - kFirstMasterPageNumber;
        if (c >= 0 && static_cast<std::size_t>(c) < z->masters.size())
            z->masters[static_cast<std::size_t>(c)] = g.master;
        return;
    }
    const std::int32_t c = g.settings.currentPage - z->firstPage;
    if (c >= 0 && static_cast<std::size_t>(c) < z->pages.size())
        z->pages[static_cast<std::size_t>(c)] = g.page;
    std::size_t at = 0;
    if (MasterById(*z, g.page.masterId, &at))
        z->masters[at] = g.master;
}

std::int16_t GetPageSide(std::int32_t n)
{
    const DEFAULTSREC& s = CurrentPub().settings;
    if (IsOnMasterPage(s))
        return CurrentPub().master.kind == kMasterKindLeft ? 0 : 1;
    if (!IsDoubleSided(s))
        return 1;
    // The remainder of a negative odd number is -1 in C++; adding 2 and taking it again gives 1,
    // so page -3 counts as odd like page 3.
    const std::int16_t parity = static_cast<std::int16_t>(((n % 2) + 2) % 2);
    if (!IsFacing(s))
        return parity;
    const std::int32_t first = s.firstPageNumber;
    const std::int32_t last = first + s.pageCount - 1;
    // An odd first page and an even last page have no partner. With pages 1 to 4, page 1 answers
    // 1, pages 2 and 3 answer 2, and page 4 answers 0.
    if ((n == first && parity == 1) || (n == last && parity == 0))
        return parity;
    return 2;
}

ShortRect SideMargins(const MasterPageRecord* master, const DEFAULTSREC& settings, int side)
{
    if (master) {
        const ShortRect m = MasterSideMargins(*master, side);
        // A rectangle without positive width and height counts as no margins, and the settings'
        // margins are used instead.
        if (m.right > m.left && m.bottom > m.top)
            return m;
    }
    return side == 0 ? settings.leftMargins : settings.rightMargins;
}

// Here o is the side the page had before the change, while facts->side is the side being described
// now; the two can differ. Records are read by o, and the resulting facts are labelled with
// facts->side.
lc::ErrCode DescribeOldPage(const PageSnapshot& z, std::int32_t n, bool master, PageFacts* facts)
{
    const DEFAULTSREC& now = CurrentPub().settings;
    const PageRecord* p = nullptr;
    const MasterPageRecord* m = nullptr;
    std::int32_t c = 0;
    int o = 1;
    if (master) {
        c = n;
        if (c < 0 || static_cast<std::size_t>(c) >= z.masters.size())
            return lc::Fail(lc::kErrRefused);
        m = &z.masters[static_cast<std::size_t>(c)];
        p = &m->page;
        o = m->kind == kMasterKindLeft ? 0 : 1;
    } else {
        c = n - z.firstPage;
        if (c < 0 || static_cast<std::size_t>(c) >= z.pages.size())
            return lc::Fail(lc::kErrRefused);
        // Pages of a single-sided publication all count as right pages. Testing for nonzero also
        // catches negative odd numbers.
        o = !z.doubleSided || (n % 2) != 0 ? 1 : 0;
        p = &z.pages[static_cast<std::size_t>(c)];
        std::size_t at = 0;
        m = MasterById(z, p->masterId, &at);
        // In a facing snapshot a left master gives way to the record after it, if there is one, so
        // margins and inherited guides and columns come from that record.
        if (m && z.facing && m->kind == kMasterKindLeft && at + 1 < z.masters.size())
            m = &z.masters[at + 1];
        // The following page's record holds the settings of a facing spread.
        if (z.facing && o == 0 && static_cast<std::size_t>(c) + 1 < z.pages.size())
            p = &z.pages[static_cast<std::size_t>(c) + 1];
    }
    PageOffset d{};
    facts->pageIndex = -1;
    // Without an offset table the old positions stay unshifted, and pageIndex -1 tells
    // PageFacts::OldPageRect the same.
    if (PageOffsetsExist()) {
        d = GetPageOffset(master, c);
        facts->pageIndex = c;
    }
    facts->masterPage = master;
    facts->ownSide = static_cast<std::int16_t>(o);

    const ShortRect mg = SideMargins(m, z.settings, o);
    facts->oldMargins = {mg.left + d.dx, mg.right + d.dx, mg.top + d.dy, mg.bottom + d.dy, 0,
                         facts->side};

    // On a facing spread the right page gathers the guides of both halves, so listing them for the
    // left page too would count them twice. With pages 1 to 4, page 2 is skipped and page 3 covers
    // it; page 4, the last, has no right partner and lists its own.
    const bool skipGuides =
        o == 0 && z.facing &&
        ((master && !IsDoubleSided(now)) ||
         (!master && IsFacing(now) && IsDoubleSided(now) && facts->side == 0 && n != z.lastPage));
    if (!skipGuides) {
        const PageRectFact& old = OldPageRect(o);
        std::int32_t low = old.left;
        const std::int32_t high = old.right;
        // The right page's range is widened to the left page's outer edge. With rectangles -12240
        // to 0 and 0 to 12240, a guide at -500 is then kept. The first page is excluded because no
        // left page precedes it in the spread.
        if (o == 1 && IsDoubleSided(now) && IsFacing(now) && facts->side == 1 &&
            ((master && m && m->kind == kMasterKindRight) || (!master && n != z.firstPage)))
            low = OldPageRect(0).left;
        const PageRecord& gsrc = (!master && PageKeepsOwnGuides(*p)) || !m ? *p : m->page;
        const GuideCounts counts = ClampedGuideCounts(gsrc);
        std::uint16_t number = 0;
        for (std::int16_t i = 0; i < counts.vertical; ++i) {
            const std::int16_t x = GetPageGuide(gsrc, GuideAxis::Vertical, static_cast<std::size_t>(i));
            // The test uses old coordinates, and the offset is added afterwards. The number rises
            // only for guides that pass: 100, 20000 and 300 in a range of 0 to 12240 give guides 1
            // and 2, without a gap.
            if (x >= low && x <= high)
                facts->verGuides.push_back({x + d.dx, ++number, true});
        }
        // Horizontal guides count from 1 again and are taken without a range test.
        number = 0;
        for (std::int16_t i = 0; i < counts.horizontal; ++i) {
            const std::int16_t y =
                GetPageGuide(gsrc, GuideAxis::Horizontal, static_cast<std::size_t>(i));
            facts->horGuides.push_back({y + d.dy, ++number, false});
        }
    }

    // With `master` set, m is never null here. An ordinary page uses its own columns if it keeps
    // them for side o or has no master, otherwise the master's.
    const PageRecord& csrc = master ? m->page : (!PageKeepsOwnLayout(*p, o) && m ? m->page : *p);
    facts->oldColumns = {0, 0, 0, facts->side};
    AddColumns(csrc, o, d.dx, 0, facts->side, &facts->oldColumns, &facts->oldTextColumns);
    return lc::kNoErr;
}

void DescribeNewPage(PageFacts* facts)
{
    const DocumentState& g = CurrentPub();
    const int s = facts->side;
    // Live values are already in the new coordinates, so no offset is applied to margins or
    // columns.
    const ShortRect mg = SideMargins(&g.master, g.settings, s);
    facts->newMargins = {mg.left, mg.right, mg.top, mg.bottom, 1, facts->side};
    facts->newColumns = {0, 0, 1, facts->side};
    // A page without columns of its own shows its master's, as DescribeOldPage reads them.
    const PageRecord& columns =
        IsOnMasterPage(g.settings) || PageKeepsOwnLayout(g.page, s) ? g.page : g.master.page;
    AddColumns(columns, s, 0, 1, facts->side, &facts->newColumns, &facts->newTextColumns);
}

// Guide facts carry no side, and GuideFact::Read finds them by number, so two sides written
// together need distinct numbers. If the left side has 3 vertical guides, adding 3 turns the right
// side's 1 and 2 into 4 and 5.
void RenumberGuideFacts(PageFacts* facts, std::uint16_t horizontalAdd, std::uint16_t verticalAdd)
{
    for (GuideFact& f : facts->horGuides)
        f.number = static_cast<std::uint16_t>(f.number + horizontalAdd);
    for (GuideFact& f : facts->verGuides)
        f.number = static_cast<std::uint16_t>(f.number + verticalAdd);
}

bool IsOutsidePageArea(const ShortRect& r, std::int32_t, const PageSnapshot&,
                       const SpreadFacts& spread)
{
    const bool l = spread.left.present != 0;
    // If neither side is present, the right page stands in, so the area is never empty of pages.
    // With one side present, a and b are the same rectangle.
    const bool rt = spread.right.present != 0 || !l;
    const PageRectFact& a = OldPageRect(l ? 0 : 1);
    const PageRectFact& b = OldPageRect(rt ? 1 : 0);
    const std::int32_t left = std::min(a.left, b.left);
    const std::int32_t right = std::max(a.right, b.right);
    const std::int32_t top = OldPageRect(1).top;
    const std::int32_t bottom = OldPageRect(1).bottom;
    return r.right < left || r.left > right || r.bottom < top || r.top > bottom;
}

// Reads the sides' present flags through IsOutsidePageArea, so the sides have to be set up before
// this runs.
void CollectObjectFacts(SpreadFacts* spread, const PageSnapshot& z)
{
    const DocumentState& g = CurrentPub();
    const HSTORELIST list = g.pageObjects;
    if (list == 0 || FSGetListElementSize(list) != sizeof(SEGMENT))
        return;
    const bool loosen = (spread->prefs & kGuideOptionLoosenLocks) != 0;
    const bool master = IsOnMasterPage(g.settings);
    const std::int32_t index =
        master ? g.settings.currentPage - kFirstMasterPageNumber : g.settings.currentPage - z.firstPage;
    const PageOffset d = PageOffsetsExist() ? GetPageOffset(master, index) : PageOffset{};
    const bool shown = z.shownListId == -1 || g.page.objectListId == z.shownListId;
    const auto n = static_cast<std::int32_t>(FSGetListElementCount(list));
    for (std::int32_t i = 0; i < n; ++i) {
        SEGMENT s{};
        if (FSReadBytes(list, i, 1, &s) != lc::kNoErr)
            continue;
        const std::uint8_t kind = GetSegKind(s);
        if ((s.flags & kSegDeleted) != 0 || kind == kSegKindNone || kind > kSegKindLast)
            continue;
        // Plain members are represented by their group; a group record passes even when it carries
        // the member flag.
        if ((s.flags2 & kSeg2GroupMember) != 0 && kind != kSegKindGroup)
            continue;
        if (!loosen && ((s.flags & kSegCounterpart) != 0 || IsLayerLocked(s.layerKey) != 0))
            continue;
        // Brought here from the pasteboard, the shown page's object waits for that page.
        if (!shown && std::binary_search(z.shownKeys.begin(), z.shownKeys.end(), std::int32_t{s.key}))
            continue;
        const ShortRect b = s.bounds;
        // Object bounds are in new coordinates but the area is the old one, so the offset is taken
        // off for the test: left 600 with dx 500 is tested as 100. The fact below keeps the
        // unshifted bounds.
        const ShortRect moved(static_cast<std::int16_t>(b.left - d.dx),
                              static_cast<std::int16_t>(b.top - d.dy),
                              static_cast<std::int16_t>(b.right - d.dx),
                              static_cast<std::int16_t>(b.bottom - d.dy));
        if (IsOutsidePageArea(moved, g.settings.currentPage, z, *spread))
            continue;
        ObjectFact f;
        f.kind = kind;
        f.left = b.left, f.right = b.right, f.top = b.top, f.bottom = b.bottom;
        f.id = s.key;
        // Other kinds keep the defaults, -1 for the story and 255 for both types.
        if (kind == kSegKindText) {
            f.storyId = s.text.storyId;
            f.topType = s.kindBytes[40 - 32];
            f.bottomType = s.kindBytes[41 - 32];
        }
        spread->objects.push_back(f);
    }
}

// StoreGuideFacts only adds guides, so this has to run first when the page's guides are to be
// replaced.
void ClearCurrentPageGuides()
{
    CurrentPubChange g;
    SetPageGuideCount(&g->page, GuideAxis::Vertical, 0);
    SetPageGuideCount(&g->page, GuideAxis::Horizontal, 0);
}

void StoreGuideFacts(const PageFacts& facts)
{
    CurrentPubChange g;
    // A negative answer ends the whole store: if a vertical guide gets one, no horizontal guide is
    // tried.
    for (const GuideFact& f : facts.verGuides)
        if (AddRulerGuide(&g->page, GuideAxis::Vertical, static_cast<std::int16_t>(f.position)) < 0)
            return;
    for (const GuideFact& f : facts.horGuides)
        if (AddRulerGuide(&g->page, GuideAxis::Horizontal, static_cast<std::int16_t>(f.position)) < 0)
            return;
}
