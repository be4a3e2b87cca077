// The document setup: the state record's page fields read into a DOCSETUP and written back, and
// the page and master records moved to a changed page geometry (the rule is in DocSetup.h).
//
// ApplyDocSetup checks the whole setup and opens every list it will write before it changes
// anything; the records move first and the state record last, so a failed move (put back
// record by record) leaves the publication as it was.
#include "store/DocSetup.h"

#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/Predicates.h"
#include "store/Scopes.h"
#include "store/Segment.h"
#include "store/services/ToolsServices.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Every rectangle made here is ordered, and every value fits 16 bits (the setup was checked).
ShortRect MakeRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    return ShortRect(static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                     static_cast<std::int16_t>(right), static_cast<std::int16_t>(bottom));
}

std::int16_t Saturate16(std::int32_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(
        v, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

std::uint16_t NonNegative16(std::int32_t v)
{
    return static_cast<std::uint16_t>(std::clamp<std::int32_t>(v, 0, 0xFFFF));
}

// How far from the spine and the page centre objects may lie: the pasteboard limit every
// document setup gives the publication, one short of the 16-bit range on each side.
constexpr std::int16_t kPasteboardExtent = 32766;

// The page and margin rectangles of both pages, as a setup gives them or a state record holds
// them.
struct PageGeometry {
    ShortRect left;
    ShortRect right;
    ShortRect leftMargins;
    ShortRect rightMargins;
};

PageGeometry GeometryOfState(const DEFAULTSREC& s)
{
    return PageGeometry{s.leftPage, s.rightPage, s.leftMargins, s.rightMargins};
}

bool SameGeometry(const PageGeometry& a, const PageGeometry& b)
{
    return SameShortRect(a.left, b.left) && SameShortRect(a.right, b.right) &&
           SameShortRect(a.leftMargins, b.leftMargins) &&
           SameShortRect(a.rightMargins, b.rightMargins);
}

// The spread of a setup: the right page from the spine to the width, the left page mirrored,
// both centred vertically; the halving is unsigned, so heights above 32767 stay exact. The
// setup has been checked, so every value fits.
PageGeometry GeometryOf(const DOCSETUP& setup)
{
    const std::uint32_t w = setup.width;
    const std::uint32_t h = setup.height;
    const std::int32_t top = -static_cast<std::int32_t>(h - h / 2);
    const std::int32_t bottom = static_cast<std::int32_t>(h / 2);
    const std::int32_t inside = setup.insideMargin;
    const std::int32_t outside = setup.outsideMargin;
    const std::int32_t width = static_cast<std::int32_t>(w);
    PageGeometry g;
    g.right = MakeRect(0, top, width, bottom);
    g.left = MakeRect(-width, top, 0, bottom);
    g.rightMargins = MakeRect(inside, top + setup.topMargin, width - outside,
                              bottom - setup.bottomMargin);
    g.leftMargins = MakeRect(outside - width, top + setup.topMargin, -inside,
                             bottom - setup.bottomMargin);
    return g;
}

// One axis of a page: its two edges and, between them, its two margins.
struct Axis {
    std::int32_t edge0;
    std::int32_t margin0;
    std::int32_t margin1;
    std::int32_t edge1;
};

// The axis from a page's edges and margins along it; a damaged record's margins are brought
// inside the page and into order, so that the spans never overlap.
Axis MakeAxis(std::int32_t edgeA, std::int32_t edgeB, std::int32_t marginA, std::int32_t marginB)
{
    Axis axis;
    axis.edge0 = std::min(edgeA, edgeB);
    axis.edge1 = std::max(edgeA, edgeB);
    axis.margin0 = std::clamp(marginA, axis.edge0, axis.edge1);
    axis.margin1 = std::clamp(marginB, axis.margin0, axis.edge1);
    return axis;
}

Axis HorizontalAxis(ShortRect page, ShortRect margins)
{
    return MakeAxis(page.left, page.right, margins.left, margins.right);
}

Axis VerticalAxis(ShortRect page, ShortRect margins)
{
    return MakeAxis(page.top, page.bottom, margins.top, margins.bottom);
}

// p in a0..b0 taken to the same fraction of a1..b1, to the nearest unit.
std::int32_t MapSpan(std::int32_t p, std::int32_t a0, std::int32_t b0, std::int32_t a1,
                     std::int32_t b1)
{
    if (b0 == a0)
        return a1;
    const std::int64_t num = std::int64_t{p - a0} * (b1 - a1);
    const std::int64_t den = b0 - a0;
    return a1 + static_cast<std::int32_t>((2 * num + den) / (2 * den));
}

std::int16_t MoveAlong(std::int32_t p, const Axis& from, const Axis& to)
{
    std::int32_t q;
    if (p < from.edge0)
        q = to.edge0 + (p - from.edge0);
    else if (p <= from.margin0)
        q = MapSpan(p, from.edge0, from.margin0, to.edge0, to.margin0);
    else if (p <= from.margin1)
        q = MapSpan(p, from.margin0, from.margin1, to.margin0, to.margin1);
    else if (p <= from.edge1)
        q = MapSpan(p, from.margin1, from.edge1, to.margin1, to.edge1);
    else
        q = to.edge1 + (p - from.edge1);
    return Saturate16(q);
}

// Moves the ruler guides of one page record; true when a byte changed. Stored counts are taken
// only as far as the 120 slots reach.
bool MoveGuides(PageRecord* page, const PageGeometry& from, const PageGeometry& to)
{
    const Axis leftFrom = HorizontalAxis(from.left, from.leftMargins);
    const Axis leftTo = HorizontalAxis(to.left, to.leftMargins);
    const Axis rightFrom = HorizontalAxis(from.right, from.rightMargins);
    const Axis rightTo = HorizontalAxis(to.right, to.rightMargins);
    const Axis heightFrom = VerticalAxis(from.right, from.rightMargins);
    const Axis heightTo = VerticalAxis(to.right, to.rightMargins);
    const std::int32_t vertical = std::clamp<std::int32_t>(
        GetPageGuideCount(*page, GuideAxis::Vertical), 0, kPageGuideSlots);
    const std::int32_t horizontal =
        std::clamp<std::int32_t>(GetPageGuideCount(*page, GuideAxis::Horizontal), 0,
                                 static_cast<std::int32_t>(kPageGuideSlots) - vertical);
    bool changed = false;
    for (std::int32_t k = 0; k < vertical; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        const std::int16_t x = GetPageGuide(*page, GuideAxis::Vertical, slot);
        const std::int16_t moved =
            x <= 0 ? MoveAlong(x, leftFrom, leftTo) : MoveAlong(x, rightFrom, rightTo);
        if (moved != x) {
            SetPageGuide(page, GuideAxis::Vertical, slot, moved);
            changed = true;
        }
    }
    for (std::int32_t k = 0; k < horizontal; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        const std::int16_t y = GetPageGuide(*page, GuideAxis::Horizontal, slot);
        const std::int16_t moved = MoveAlong(y, heightFrom, heightTo);
        if (moved != y) {
            SetPageGuide(page, GuideAxis::Horizontal, slot, moved);
            changed = true;
        }
    }
    return changed;
}

// A list of page parts to move: page records (part at 0) or master records (part at 36).
struct RecordList {
    HSTORELIST list = 0;
    std::size_t partAt = 0;
};

// The page part of a record as it was before the move, to put back on a failure.
struct SavedPart {
    HSTORELIST list;
    std::int32_t index;
    std::size_t partAt;
    PageRecord part;
};

// Opens list `id` writable when it names one; kErrStoreWrongType for a list whose records are
// not `recordSize` bytes.
lc::ErrCode OpenRecordList(HSTORE store, std::int16_t id, std::size_t recordSize,
                           std::size_t partAt, ListCloser* closer, std::vector<RecordList>* out)
{
    if (id == -1)
        return lc::kNoErr;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, id, 1, &list); err != lc::kNoErr)
        return err;
    closer->Own(list);
    if (FSGetListElementSize(list) != recordSize)
        return lc::Fail(kErrStoreWrongType);
    out->push_back(RecordList{list, partAt});
    return lc::kNoErr;
}

void PutBack(const std::vector<SavedPart>& saved)
{
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
        std::uint8_t* element = nullptr;
        if (FSReadElement(it->list, it->index, &element, nullptr) != lc::kNoErr)
            continue;
        std::memcpy(element + it->partAt, &it->part, sizeof(PageRecord));
        lc::IgnoreCode(MarkListDirty(it->list), "the list's close finds the write");
        lc::IgnoreCode(FSReleaseElement(it->list), "the element read above");
    }
}

lc::ErrCode MoveRecords(const RecordList& records, const PageGeometry& from,
                        const PageGeometry& to, std::vector<SavedPart>* saved)
{
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(records.list));
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint8_t* element = nullptr;
        if (lc::ErrCode err = FSReadElement(records.list, i, &element, nullptr);
            err != lc::kNoErr)
            return err;
        PageRecord part;
        std::memcpy(&part, element + records.partAt, sizeof part);
        const PageRecord before = part;
        if (MoveGuides(&part, from, to)) {
            saved->push_back(SavedPart{records.list, i, records.partAt, before});
            std::memcpy(element + records.partAt, &part, sizeof part);
            if (lc::ErrCode err = MarkListDirty(records.list); err != lc::kNoErr) {
                lc::IgnoreCode(FSReleaseElement(records.list), "the element read above");
                return err;
            }
        }
        lc::IgnoreCode(FSReleaseElement(records.list), "the element read above");
    }
    return lc::kNoErr;
}

void CopyName(char* to, const char* from)
{
    constexpr std::size_t kSize = 256;
    std::memset(to, 0, kSize);
    std::memcpy(to, from, strnlen(from, kSize - 1));
}

}  // namespace

bool IsDocSetupUsable(const DOCSETUP& setup)
{
    if (setup.width == 0 || setup.width > kMaxSetupWidth || setup.height == 0)
        return false;
    if (std::uint32_t{setup.insideMargin} + setup.outsideMargin >= setup.width ||
        std::uint32_t{setup.topMargin} + setup.bottomMargin >= setup.height)
        return false;
    if (setup.firstPage < 1 || setup.firstPage > kMaxPageNumber)
        return false;
    return setup.pageCount >= 0 && setup.pageCount <= kMaxPubPages;
}

lc::ErrCode GetDocSetup(DOCSETUP* setup)
{
    if (!setup)
        return lc::Fail(lc::kErrRefused);
    const DEFAULTSREC& s = CurrentPub().settings;
    std::memset(setup, 0, sizeof *setup);
    const ShortRect page = s.rightPage;
    const ShortRect margins = s.rightMargins;
    setup->width = page.Width();
    setup->height = page.Height();
    setup->orientation = (s.options & kDefaultsPortrait) != 0 ? kSetupPortrait : kSetupLandscape;
    setup->firstPage = s.firstPageNumber;
    setup->pageCount = s.pageCount;
    setup->topMargin = NonNegative16(margins.top - page.top);
    setup->bottomMargin = NonNegative16(page.bottom - margins.bottom);
    setup->insideMargin = NonNegative16(margins.left - page.left);
    setup->outsideMargin = NonNegative16(page.right - margins.right);
    setup->doubleSided = IsDoubleSided(s) ? 1 : 0;
    setup->facingPages = IsFacing(s) ? 1 : 0;
    CopyName(setup->targetDevice, s.targetDevice);
    CopyName(setup->targetDriver, s.targetDriver);
    CopyName(setup->targetPort, s.targetPort);
    return lc::kNoErr;
}

lc::ErrCode ApplyDocSetup(const DOCSETUP* setup)
{
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    if (!setup || !IsDocSetupUsable(*setup))
        return lc::Fail(lc::kErrRefused);

    const DocumentState& g = CurrentPub();
    const PageGeometry from = GeometryOfState(g.settings);
    const PageGeometry to = GeometryOf(*setup);
    const bool moves = !SameGeometry(from, to);

    ListCloser pagesCloser;
    ListCloser mastersCloser;
    std::vector<RecordList> lists;
    if (moves && g.store) {
        if (lc::ErrCode err = OpenRecordList(g.store, g.settings.masterListId,
                                             sizeof(MasterPageRecord),
                                             offsetof(MasterPageRecord, page), &mastersCloser,
                                             &lists);
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = OpenRecordList(g.store, g.settings.pageListId, sizeof(PageRecord),
                                             0, &pagesCloser, &lists);
            err != lc::kNoErr)
            return err;
    }
    std::vector<SavedPart> saved;
    for (const RecordList& records : lists)
        if (lc::ErrCode err = MoveRecords(records, from, to, &saved); err != lc::kNoErr) {
            PutBack(saved);
            return err;
        }

    {
        CurrentPubChange change;
        DocumentState& c = *change;
        DEFAULTSREC& s = c.settings;
        const bool twoSided = setup->doubleSided != 0;
        const bool facing = twoSided && setup->facingPages != 0;
        const bool portrait = setup->height >= setup->width;
        std::uint16_t options = s.options;
        options = static_cast<std::uint16_t>(
            options & ~(kDefaultsDoubleSided | kDefaultsFacingPages | kDefaultsPortrait));
        if (twoSided)
            options |= kDefaultsDoubleSided;
        if (facing)
            options |= kDefaultsFacingPages;
        if (portrait)
            options |= kDefaultsPortrait;
        s.options = options;
        s.firstPageNumber = setup->firstPage;
        s.setupWord54 = static_cast<std::uint16_t>(setup->pageCount);
        s.leftPage = to.left;
        s.rightPage = to.right;
        s.leftMargins = to.leftMargins;
        s.rightMargins = to.rightMargins;
        s.pasteboardLimit = ShortRect(-kPasteboardExtent, -kPasteboardExtent, kPasteboardExtent,
                                      kPasteboardExtent);
        CopyName(s.targetDevice, setup->targetDevice);
        CopyName(s.targetDriver, setup->targetDriver);
        CopyName(s.targetPort, setup->targetPort);
        if (moves) {
            MoveGuides(&c.page, from, to);
            MoveGuides(&c.master.page, from, to);
        }
    }
    tools->computeMaxViewScale();
    return lc::kNoErr;
}
