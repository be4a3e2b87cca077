#include "tools/Autoflow.h"

#include "compose/ComposeState.h"
#include "compose/ComposedRecords.h"
#include "compose/Recompose.h"
#include "platform/base/ByteOrder.h"
#include "store/BookNumbering.h"
#include "store/DocSetup.h"
#include "store/FrameContent.h"
#include "store/FrameOptions.h"
#include "store/Layers.h"
#include "store/PageSwitching.h"
#include "store/Predicates.h"
#include "store/PubContext.h"
#include "store/Scopes.h"
#include "store/SegXformStore.h"
#include "store/Threads.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"
#include "tools/Invalidate.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// The page record's view kind (byte 4) and percent (byte 6); kind 7 fits the window.
constexpr std::int16_t kViewKindFitWindow = 7;
// Page record word 0 bit 1: the page's own mark, cleared with its objects' marks.
constexpr std::uint16_t kPageMarked = 0x0002;
// The master record's side margins (left, top, right, bottom; 8 bytes a side) and the
// rectangle whose extents decide whether a long column is cut (words 246-249).
constexpr std::size_t kMasterMarginsAt = 484;
constexpr std::size_t kMasterExtentAt = 492;
static_assert(kMasterMarginsAt ==
              offsetof(MasterPageRecord, page) + offsetof(PageRecord, body448));
static_assert(kMasterExtentAt + 8 <= offsetof(MasterPageRecord, page) + offsetof(PageRecord, id));
// The walk over every object of the page: objects, groups and frame contents.
constexpr std::uint16_t kWalkAllPageObjects = kWalkObjects | kWalkGroups | kWalkFrameContent;
// Publication flag bits that a flow leaves as it found them.
constexpr std::uint16_t kFlowKeptOptions = 0x0008 | 0x1000;
// Of them, the one a flow that keeps nothing clears before it updates the window at once.
constexpr std::uint16_t kFlowClearedForUpdate = 0x0008;
// Master pages have these two numbers as the sides of their spread.
constexpr std::int32_t kLeftMasterNumber = kFirstMasterPageNumber;
constexpr std::int32_t kRightMasterNumber = kFirstMasterPageNumber + 1;

std::int16_t Clamp16(std::int32_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767));
}

bool IsEmpty(const ShortRect& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

bool Vertical()
{
    return CurrentPub().flow.verticalText;
}

// The spread's sides in flow order: right to left in a right-to-left publication.
bool SpreadRunsBackwards()
{
    return IsRightToLeft(CurrentPub().settings);
}
int FirstSide()
{
    const DocumentState& g = CurrentPub();
    return SpreadRunsBackwards() ? g.rightPagePresent : g.leftPageAbsent;
}
int LastSide()
{
    const DocumentState& g = CurrentPub();
    return SpreadRunsBackwards() ? g.leftPageAbsent : g.rightPagePresent;
}

// The margins of a side: those kept with the master, or the publication's when the master
// keeps none (a new publication's masters have no column guides nor margins of their own).
ShortRect SideMargins(int side)
{
    const DocumentState& g = CurrentPub();
    const ShortRect m = MasterSideMargins(g.master, side);
    if (!IsEmpty(m))
        return m;
    return side == 0 ? g.settings.leftMargins : g.settings.rightMargins;
}

// The columns the flow sees on a side: a side without column guides is one column between
// its margins, so that text placed on a page without guides still flows page after page.
int FlowColumnCount(const PageRecord& page, int side)
{
    if (side != 0 && side != 1)
        return 0;
    return std::max<int>(PageColumnCount(page, side), 1);
}
void FlowColumnEdges(const PageRecord& page, int side, int column, std::int16_t* start,
                     std::int16_t* end)
{
    if (PageColumnCount(page, side) > 0) {
        GetPageColumn(page, side, column, start, end);
        return;
    }
    const ShortRect m = SideMargins(side);
    const bool runDown = PageColumnsRunDown(page, side);
    *start = column == 0 ? (runDown ? m.top : m.left) : 0;
    *end = column == 0 ? (runDown ? m.bottom : m.right) : 0;
}

// +1, or -1 where vertical lines fill side-by-side columns from the right.
int ColumnStep(const PageRecord& page, int side)
{
    return Vertical() && !PageColumnsRunDown(page, side) ? -1 : 1;
}
int FirstColumnOf(const PageRecord& page, int side)
{
    return ColumnStep(page, side) > 0 ? 0 : FlowColumnCount(page, side) - 1;
}
int LastColumnOf(const PageRecord& page, int side)
{
    return ColumnStep(page, side) > 0 ? FlowColumnCount(page, side) - 1 : 0;
}

// The number of the page on `side` of the current spread. The current page is the one whose
// record holds the spread (the right-hand page of a facing spread); the other page of the
// spread comes just before it or just after it in flow order.
std::int32_t SidePageNumber(int side)
{
    const DEFAULTSREC& s = CurrentPub().settings;
    const std::int32_t current = s.currentPage;
    if (IsRightPageNum(&s, current) == (side == 1))
        return current;
    return side == FirstSide() ? current - 1 : current + 1;
}

bool FlowPageExists(std::int32_t number)
{
    const DEFAULTSREC& s = CurrentPub().settings;
    if (number == kLeftMasterNumber || number == kRightMasterNumber)
        return true;
    return number >= s.firstPageNumber && number < std::int32_t{s.firstPageNumber} + s.pageCount;
}

// The text blocks of the current page whose layer is shown, by their bounds.
lc::ErrCode ShownTextBlocks(std::vector<ShortRect>* out)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0)
        return lc::kNoErr;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects | kWalkReadOnly, 0, 1); seg;
         seg = NextSegment(&it, 1)) {
        if (GetSegKind(*seg) != kSegKindText || (seg->flags & kSegDeleted) != 0)
            continue;
        const ShortRect bounds = seg->bounds;
        const std::int32_t layer = seg->layerKey;
        if (IsLayerShown(layer))
            out->push_back(bounds);
    }
    return it.error;
}

}  // namespace

// ---- Column guides -----------------------------------------------------------------------------

std::int16_t PageColumnCount(const PageRecord& page, int side)
{
    if (side != 0 && side != 1)
        return 0;
    const std::uint16_t word =
        lc::LoadLE16(PageBytes(page) + kPageLayoutWord1At + 2 * static_cast<std::size_t>(side));
    return std::min<std::int16_t>(static_cast<std::int16_t>(word & ~kColumnsRunDown),
                                  kFlowMaxColumns);
}

bool PageColumnsRunDown(const PageRecord& page, int side)
{
    if (side != 0 && side != 1)
        return false;
    const std::uint16_t word =
        lc::LoadLE16(PageBytes(page) + kPageLayoutWord1At + 2 * static_cast<std::size_t>(side));
    return (word & kColumnsRunDown) != 0;
}

void GetPageColumn(const PageRecord& page, int side, int column, std::int16_t* start,
                   std::int16_t* end)
{
    *start = 0;
    *end = 0;
    if ((side != 0 && side != 1) || column < 0 || column >= kFlowMaxColumns)
        return;
    const std::uint8_t* at = PageBytes(page) + kPageLayoutBodyAt +
                             kPageLayoutBodySize * static_cast<std::size_t>(side) +
                             4 * static_cast<std::size_t>(column);
    *start = static_cast<std::int16_t>(lc::LoadLE16(at));
    *end = static_cast<std::int16_t>(lc::LoadLE16(at + 2));
}

void SetPageColumns(PageRecord* page, int side, const std::int16_t (*edges)[2], int count,
                    bool runDown)
{
    if (side != 0 && side != 1)
        return;
    count = std::clamp(count, 0, static_cast<int>(kFlowMaxColumns));
    std::uint8_t* body =
        PageBytes(page) + kPageLayoutBodyAt + kPageLayoutBodySize * static_cast<std::size_t>(side);
    for (int c = 0; c < count; ++c) {
        lc::StoreLE16(body + 4 * c, static_cast<std::uint16_t>(edges[c][0]));
        lc::StoreLE16(body + 4 * c + 2, static_cast<std::uint16_t>(edges[c][1]));
    }
    const auto word = static_cast<std::uint16_t>(count | (runDown ? kColumnsRunDown : 0));
    lc::StoreLE16(PageBytes(page) + kPageLayoutWord1At + 2 * static_cast<std::size_t>(side), word);
}

ShortRect FlowSideMargins(int side)
{
    return SideMargins(side);
}

ShortRect MasterSideMargins(const MasterPageRecord& master, int side)
{
    ShortRect r{};
    if (side != 0 && side != 1)
        return r;
    const auto* at = reinterpret_cast<const std::uint8_t*>(&master) + kMasterMarginsAt + 8 * side;
    r.left = static_cast<std::int16_t>(lc::LoadLE16(at));
    r.top = static_cast<std::int16_t>(lc::LoadLE16(at + 2));
    r.right = static_cast<std::int16_t>(lc::LoadLE16(at + 4));
    r.bottom = static_cast<std::int16_t>(lc::LoadLE16(at + 6));
    return r;
}

void SetMasterSideMargins(MasterPageRecord* master, int side, const ShortRect& margins)
{
    if (side != 0 && side != 1)
        return;
    auto* at = reinterpret_cast<std::uint8_t*>(master) + kMasterMarginsAt + 8 * side;
    lc::StoreLE16(at, static_cast<std::uint16_t>(margins.left));
    lc::StoreLE16(at + 2, static_cast<std::uint16_t>(margins.top));
    lc::StoreLE16(at + 4, static_cast<std::uint16_t>(margins.right));
    lc::StoreLE16(at + 6, static_cast<std::uint16_t>(margins.bottom));
}

// ---- The column search -------------------------------------------------------------------------

std::int16_t NextFlowColumnIndex(const PageRecord& page, std::int32_t* pageNumber,
                                 std::int16_t* side, std::int16_t column)
{
    if (!pageNumber || !side || (*side != 0 && *side != 1))
        return kFlowColumnStart;
    int c = column == kFlowColumnStart ? FirstColumnOf(page, *side)
                                       : column + ColumnStep(page, *side);
    // Past the side: on to the other side of the spread, once.
    for (int sides = 0; sides < 2; ++sides) {
        if (c >= 0 && c < FlowColumnCount(page, *side))
            return static_cast<std::int16_t>(c);
        if (*side == LastSide())
            return kFlowColumnStart;
        const std::int32_t next = *pageNumber + 1;
        if (!FlowPageExists(next))
            return kFlowColumnStart;
        *pageNumber = next;
        *side = static_cast<std::int16_t>(1 - *side);
        c = FirstColumnOf(page, *side);
    }
    return kFlowColumnStart;
}

ShortRect FlowColumnRect(int side, int column)
{
    const DocumentState& g = CurrentPub();
    std::int16_t start = 0;
    std::int16_t end = 0;
    FlowColumnEdges(g.page, side, column, &start, &end);
    const ShortRect m = SideMargins(side);
    std::int32_t l = m.left;
    std::int32_t t = m.top;
    std::int32_t r = m.right;
    std::int32_t b = m.bottom;
    if (PageColumnsRunDown(g.page, side)) {
        t = start;
        b = end;
    } else {
        l = start;
        r = end;
    }
    const auto* extent = reinterpret_cast<const std::uint8_t*>(&g.master) + kMasterExtentAt;
    const std::int32_t extentH = static_cast<std::int16_t>(lc::LoadLE16(extent + 4)) -
                                 static_cast<std::int16_t>(lc::LoadLE16(extent));
    const std::int32_t extentV = static_cast<std::int16_t>(lc::LoadLE16(extent + 6)) -
                                 static_cast<std::int16_t>(lc::LoadLE16(extent + 2));
    const bool cutH = r - l > kFlowMaxColumnLength && extentH > kFlowMaxColumnLength;
    const bool cutV = b - t > kFlowMaxColumnLength && extentV > kFlowMaxColumnLength;
    if (cutH)
        r = l + kFlowMaxColumnLength;
    if (cutV)
        b = t + kFlowMaxColumnLength;
    // A column left whole reaches a little past its end along the flow.
    if (!Vertical() && !cutV)
        b += kFlowColumnOverhang;
    if (Vertical() && !cutH)
        l -= kFlowColumnOverhang;
    ShortRect out{};
    out.left = Clamp16(l);
    out.top = Clamp16(t);
    out.right = Clamp16(r);
    out.bottom = Clamp16(b);
    return out;
}

std::uint16_t FitColumnAmongTextBlocks(ShortRect* rect)
{
    std::vector<ShortRect> blocks;
    if (lc::ErrCode err = ShownTextBlocks(&blocks); err != lc::kNoErr) {
        // Without the page's blocks nothing can be known to be free.
        *rect = ShortRect{};
        return 0xFFFF;
    }
    ShortRect r = *rect;
    const bool vertical = Vertical();
    const auto empty = [&r] {
        r.right = r.left;
        r.bottom = r.top;
    };
    // A block over the starting edge moves it past the block; each move may bring the edge
    // under another block, so the blocks are looked at again until none covers it.
    for (bool moved = true; moved && !IsEmpty(r);) {
        moved = false;
        for (const ShortRect& b : blocks) {
            if (IsEmpty(r))
                break;
            if (!vertical) {
                if (b.left < r.right && b.right > r.left && b.top <= r.top && b.bottom > r.top) {
                    if (b.bottom >= r.bottom)
                        empty();
                    else
                        r.top = b.bottom;
                    moved = true;
                }
            } else if (b.top < r.bottom && b.bottom > r.top && b.right >= r.right &&
                       b.left < r.right) {
                if (b.left <= r.left)
                    empty();
                else
                    r.right = b.left;
                moved = true;
            }
        }
    }
    // A block further on across the lines ends the column before it.
    if (!IsEmpty(r)) {
        for (const ShortRect& b : blocks) {
            if (!vertical) {
                if (b.left < r.right && b.right > r.left && b.top > r.top && b.top < r.bottom)
                    r.bottom = b.top;
            } else if (b.top < r.bottom && b.bottom > r.top && b.right < r.right &&
                       b.right > r.left) {
                r.left = b.right;
            }
        }
    }
    *rect = r;
    const std::int32_t width = std::int32_t{r.right} - r.left;
    const std::int32_t height = std::int32_t{r.bottom} - r.top;
    const std::int32_t across = vertical ? width : height;
    const std::int32_t along = vertical ? height : width;
    return across >= kFlowMinColumnDepth && along >= kFlowMinColumnWidth ? 0 : 0xFFFF;
}

int FindPageSideAt(ShortPoint point)
{
    const DocumentState& g = CurrentPub();
    const int sides[2] = {FirstSide(), LastSide()};
    for (int side : sides) {
        const ShortRect page = side == 0 ? g.settings.leftPage : g.settings.rightPage;
        if (point.h >= page.left && point.h <= page.right && point.v >= page.top &&
            point.v <= page.bottom)
            return side;
    }
    return -1;
}

int ColumnAtPoint(const PageRecord& page, int side, ShortPoint point)
{
    // A side without guides is one column: the whole side holds it.
    if (PageColumnCount(page, side) == 0)
        return side == 0 || side == 1 ? 0 : -1;
    const bool runDown = PageColumnsRunDown(page, side);
    const std::int16_t at = runDown ? point.v : point.h;
    // A block's corner lies on its column's edge: the left or top edge, or the right edge for
    // vertical text. Columns without a gutter share an edge, which belongs to the column the
    // corner starts.
    const bool fromEnd = Vertical() && !runDown;
    for (int c = 0; c < FlowColumnCount(page, side); ++c) {
        std::int16_t start = 0;
        std::int16_t end = 0;
        FlowColumnEdges(page, side, c, &start, &end);
        const std::int16_t lo = std::min(start, end);
        const std::int16_t hi = std::max(start, end);
        if (fromEnd ? (at > lo && at <= hi) : (at >= lo && at < hi))
            return c;
    }
    return -1;
}

std::int16_t FindNextFlowColumn(ShortRect* rect, bool fromSpreadStart, bool fromOtherSide)
{
    if (!rect)
        return kFlowNoColumn;
    const DocumentState& g = CurrentPub();
    std::int16_t side = 0;
    std::int16_t column = kFlowColumnStart;
    if (fromSpreadStart) {
        side = static_cast<std::int16_t>(FirstSide());
    } else if (fromOtherSide) {
        side = static_cast<std::int16_t>(LastSide());
    } else {
        const ShortPoint corner(Vertical() ? rect->right : rect->left, rect->top);
        const int found = FindPageSideAt(corner);
        if (found < 0)
            return kFlowNoColumn;
        const int c = ColumnAtPoint(g.page, found, corner);
        if (c < 0)
            return kFlowNoColumn;
        side = static_cast<std::int16_t>(found);
        column = static_cast<std::int16_t>(c);
    }
    std::int32_t pageNumber = SidePageNumber(side);
    // Each step moves on by one column; the two sides hold at most 42.
    for (int steps = 0; steps <= 2 * kFlowMaxColumns; ++steps) {
        column = NextFlowColumnIndex(g.page, &pageNumber, &side, column);
        if (column == kFlowColumnStart)
            return kFlowNoColumn;
        ShortRect r = FlowColumnRect(side, column);
        if (FitColumnAmongTextBlocks(&r) == 0 && !IsEmpty(r)) {
            *rect = r;
            return 0;
        }
    }
    return kFlowNoColumn;
}

// ---- Page turns --------------------------------------------------------------------------------

lc::ErrCode ClearPageMarks()
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects != 0) {
        SEGITER it;
        InitSegIter(&it, ctx.store);
        for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkAllPageObjects, 0, 1); seg;
             seg = NextSegment(&it, 1)) {
            std::uint16_t flags = seg->flags;
            flags = static_cast<std::uint16_t>(flags & ~(kSegSelected | kSegHandlesShown));
            if ((seg->frameFlags & kFrameIsContent) == 0 && (flags & kSegShown) != 0)
                flags |= kSegMarqueeSelectable;
            seg->flags = flags;
            seg->flags2 = static_cast<std::uint16_t>(seg->flags2 & ~kSeg2GroupSelected);
            seg->frameFlags = static_cast<std::uint16_t>(seg->frameFlags & ~kFrameHolderSelected);
            DirtyCurSegment(&it);
        }
        if (it.error != lc::kNoErr)
            return it.error;
    }
    CurrentPubChange change;
    change->page.flags = static_cast<std::uint16_t>(change->page.flags & ~kPageMarked);
    return lc::kNoErr;
}

lc::ErrCode AdvanceFlowPage(bool* turned, bool* inserted, bool keep)
{
    bool turnedHere = false;
    bool insertedHere = false;
    if (turned)
        *turned = false;
    if (inserted)
        *inserted = false;
    const ToolsServices* tools = nullptr;
    const ViewServices* view = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = GetServices(&view); err != lc::kNoErr)
        return err;
    const DEFAULTSREC& s = CurrentPub().settings;
    const std::uint16_t kept = s.options & kFlowKeptOptions;
    const std::int32_t first = s.firstPageNumber;
    const std::int32_t count = s.pageCount;
    const std::int32_t current = s.currentPage;
    std::int32_t step = IsFacing(s) ? 2 : 1;
    if (current + step < first || current + step > kMaxPageNumber ||
        count + step > kMaxPubPages || ((count + first) & 1) != 0)
        step = 1;
    const std::int32_t next = current + step;
    if (next < first)
        return lc::Fail(kErrFlowPageNumber);

    std::int16_t toolState = tools->toolState();
    lc::ErrCode err = lc::kNoErr;
    if (next < first + count) {
        turnedHere = true;
        err = ClearPageMarks();
        if (err == lc::kNoErr)
            err = SwitchPage(&toolState, static_cast<std::int16_t>(next), 1, 0, 1, 0);
    } else {
        // Pages go in at the end: all of the step's pages, or the one that completes the
        // current spread (which then stays on show).
        if (first + count + step - 1 > kMaxPageNumber)
            return lc::Fail(kErrFlowPageNumber);
        if (count + step > kMaxPubPages)
            return lc::Fail(kErrFlowTooManyPages);
        // Only on facing pages does an odd count and first page number leave a spread to
        // complete; a single page is always turned to.
        turnedHere = !IsFacing(s) || ((count + first) & 1) == 0;
        if (turnedHere)
            err = ClearPageMarks();
        for (std::int32_t k = 0; k < step && err == lc::kNoErr; ++k) {
            err = AddBlankLastPage(1);
            insertedHere = insertedHere || CurrentPub().settings.pageCount > count + k;
        }
        if (err == lc::kNoErr && turnedHere)
            err = SwitchPage(&toolState, static_cast<std::int16_t>(next), 1, 0, 1, 0);
    }
    if (err == lc::kNoErr && turnedHere) {
        const std::uint8_t* page = PageBytes(CurrentPub().page);
        const auto kind = static_cast<std::int16_t>(lc::LoadLE16(page + kPageViewKindAt));
        if (kind != kViewKindFitWindow)
            view->setViewSize(kViewKindFitWindow,
                              static_cast<std::int16_t>(lc::LoadLE16(page + kPageViewPercentAt)),
                              0);
    }
    if (err == lc::kNoErr && (CurrentPub().settings.options958 & kDefaultsFlowUpdatesAtOnce)) {
        if (!keep) {
            CurrentPubChange change;
            change->settings.options = static_cast<std::uint16_t>(change->settings.options &
                                                                  ~kFlowClearedForUpdate);
        }
        view->updatePubWindow();
    }
    {
        CurrentPubChange change;
        DEFAULTSREC& c = change->settings;
        c.options = static_cast<std::uint16_t>((c.options & ~kFlowKeptOptions) | kept);
    }
    if (turned)
        *turned = turnedHere && err == lc::kNoErr;
    if (inserted)
        *inserted = insertedHere;
    return err;
}

std::int16_t FlowToNextColumn(ShortRect* rect, bool resume, bool keep)
{
    if (!rect)
        return lc::Fail(lc::kErrRefused);
    // Pages this flow inserts start after the last page there is now: a new page that offers
    // no column means every further new page would offer none either.
    const std::int32_t firstNew =
        std::int32_t{CurrentPub().settings.firstPageNumber} + CurrentPub().settings.pageCount;
    bool haveTurn = false;
    bool turned = false;
    bool inserted = false;
    if (resume) {
        const DocumentState& g = CurrentPub();
        const int side = IsRightPageNum(&g.settings, g.settings.currentPage) ? 1 : 0;
        *rect = FlowColumnRect(side, LastColumnOf(g.page, side));
        if (lc::ErrCode err = AdvanceFlowPage(&turned, &inserted, keep); err != lc::kNoErr)
            return err;
        haveTurn = true;
    }
    for (;;) {
        ShortRect r = *rect;
        if (FindNextFlowColumn(&r, haveTurn && turned, haveTurn && !turned) == 0) {
            *rect = r;
            return 0;
        }
        const DEFAULTSREC& s = CurrentPub().settings;
        if (!IsOnMasterPage(s) && s.currentPage >= firstNew)
            return kFlowNoColumn;
        if (lc::ErrCode err = AdvanceFlowPage(&turned, &inserted, keep); err != lc::kNoErr)
            return err;
        haveTurn = true;
    }
}

// ---- The next text block -------------------------------------------------------------------------

lc::ErrCode PlaceFlowBlock(const ShortRect& rect, ComposeState* state)
{
    if (!state || !state->storage)
        return lc::Fail(lc::kErrRefused);
    return CreateAutoflowBlock(state, BlockRecordCount(state->storage), rect, Vertical());
}

namespace {

// The text blocks of the current page redrawn: the flow that stopped leaves them as they are
// now, with their tabs showing where the story ends.
void RedrawPageTextBlocks()
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.store == 0 || ctx.pageObjects == 0)
        return;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder scope(&it);
    for (const SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects | kWalkReadOnly, 0, 1); seg;
         seg = NextSegment(&it, 1))
        if (GetSegKind(*seg) == kSegKindText && (seg->flags & kSegDeleted) == 0)
            InvalSegment(seg);
}

}  // namespace

bool ContinueFlowBlock(ComposeState* state)
{
    if (!state || !state->storage || state->blockIndex < 0)
        return false;
    // Only a block of the page on show has its columns there.
    const DocumentState& g = CurrentPub();
    if (state->blockPageId != g.page.id ||
        (state->blockOnMaster != 0) != IsOnMasterPage(g.settings))
        return false;
    ShortRect rect = state->bounds;
    lc::ErrCode err = FindNextFlowColumn(&rect, false, false) == 0 ? PlaceFlowBlock(rect, state)
                                                                   : lc::ErrCode{kFlowNoColumn};
    if (err != lc::kNoErr && err != kFlowNoColumn && state->error == lc::kNoErr)
        state->error = err;
    if (err != lc::kNoErr)
        RedrawPageTextBlocks();
    return err == lc::kNoErr;
}

// ---- Threaded frames ------------------------------------------------------------------------------

namespace {

// The text block of the pass's current block (and its frame content) say that its text goes
// on nowhere: the frame the thread leads to could not take it.
lc::ErrCode MarkBlockOverset(ComposeState* state)
{
    auto* seg = reinterpret_cast<SEGMENT*>(
        FSLockElement(state->blockObjects, state->blockSegIndex, 0));
    if (!seg)
        return lc::Fail(FSIterStatus(state->blockObjects) != lc::kNoErr
                            ? FSIterStatus(state->blockObjects)
                            : kErrStoreDamaged);
    seg->text.option41 = kThreadOverset;
    const std::int16_t listId = seg->text.counterpartListId;
    const std::int32_t contentKey = seg->text.counterpartKey;
    lc::ErrCode err = MarkListDirty(state->blockObjects);
    lc::IgnoreCode(FSReleaseElement(state->blockObjects), "written");
    if (err != lc::kNoErr || listId == -1 || contentKey == -1)
        return err;
    HSTORELIST list = 0;
    if (err = FSOpenList(state->ctx.store, listId, 1, &list); err != lc::kNoErr)
        return err;
    const std::int32_t at = FSIndexOfId(list, contentKey);
    if (auto* content = at >= 0 ? reinterpret_cast<SEGMENT*>(FSLockElement(list, at, 0))
                                : nullptr) {
        content->text.option41 = kThreadOverset;
        err = MarkListDirty(list);
        lc::IgnoreCode(FSReleaseElement(list), "written");
    }
    const lc::ErrCode closed = FSCloseList(list);
    return err != lc::kNoErr ? err : closed;
}

// Takes the block record at `index` and the text block object `key` out again.
void RemoveMadeBlock(ComposeState* state, std::int32_t index, std::int32_t key)
{
    const HSTORELIST objects = state->ctx.pageObjects;
    const std::int32_t at = FSIndexOfId(objects, key);
    if (at >= 0)
        lc::IgnoreCode(FSChangeElements(objects, 1, at, 1, 0, 0), "undoing; the first code wins");
    lc::IgnoreCode(FSChangeElements(state->storage->lists[kSlotBlocks], 1, index, 1, 0, 0),
                   "undoing; the first code wins");
}

}  // namespace

lc::ErrCode FlowIntoNextFrame(ComposeState* state, const SEGMENT* frame, std::int16_t flag)
{
    (void)flag;
    if (!state || !state->storage || !frame || state->blockIndex < 0)
        return lc::Fail(lc::kErrRefused);
    SEGMENT next;
    bool found = false;
    {
        SEGITER it{};
        if (const SEGMENT* seg = NextThreadFrame(frame, &it, true)) {
            std::memcpy(&next, seg, sizeof next);
            found = true;
        }
        EndSegIter(&it);
    }
    if (!found || (next.frameFlags & kFrameIsFrame) == 0 || next.contentKey != -1)
        return lc::Fail(lc::kErrRefused);

    // The new text block stays in the current page's list as the content's counterpart, so
    // only a frame of the page the pass works on can take it now; a frame of another page gets
    // the text when the thread is composed with that page on show (the text is overset until
    // then).
    PUBCONTEXT current{};
    GetPubContext(&current);
    if (current.pageObjects == 0 || current.pageObjects != state->ctx.pageObjects ||
        FSIndexOfId(current.pageObjects, next.key) < 0)
        return MarkBlockOverset(state);

    ShortRect rect{};
    if (!GetEmptyFrameInterior(&next, &rect))
        rect = next.bounds;
    const bool vertical = Vertical();
    const std::int32_t index = state->blockIndex + 1;
    if (lc::ErrCode err = CreateAutoflowBlock(state, index, rect, vertical); err != lc::kNoErr)
        return err;
    const HSTORELIST objects = state->ctx.pageObjects;
    const auto last = static_cast<std::int32_t>(FSGetListElementCount(objects)) - 1;
    auto* made = last >= 0 ? reinterpret_cast<SEGMENT*>(FSLockElement(objects, last, 0)) : nullptr;
    if (!made) {
        const lc::ErrCode err = FSIterStatus(objects);
        lc::IgnoreCode(FSChangeElements(state->storage->lists[kSlotBlocks], 1, index, 1, 0, 0),
                       "undoing; the first code wins");
        return err != lc::kNoErr ? err : lc::Fail(kErrStoreDamaged);
    }
    const std::int32_t key = made->key;
    SEGREF ref = kClearedSegRef;
    ref.key = next.key;
    lc::ErrCode err = lc::kNoErr;
    {
        // The block is composed by this pass: putting it into the frame must not start another.
        TextBlockRecomposeHold hold;
        err = PlaceNewIntoFrame(made, &ref);
    }
    lc::IgnoreCode(FSReleaseElement(objects), "placed or refused");
    if (err != lc::kNoErr) {
        RemoveMadeBlock(state, index, key);
        return err;
    }

    // The text block took the frame's shape: its block record takes the size the pass
    // composes into.
    SEGMENT placed{};
    const std::int32_t at = FSIndexOfId(objects, key);
    if (at < 0)
        return lc::Fail(kErrStoreNoId);
    if (err = FSReadBytes(objects, at, 1, &placed); err != lc::kNoErr)
        return err;
    ShortRect base{};
    if (err = GetSegBaseBounds(SegXformContextOf(current), &placed, &base); err != lc::kNoErr)
        return err;
    StoryBlockRecord record{};
    if (err = ReadBlockRecord(state->storage, index, &record); err != lc::kNoErr)
        return err;
    const std::int16_t w = Clamp16(std::max(base.right - base.left, 0));
    const std::int16_t h = Clamp16(std::max(base.bottom - base.top, 0));
    record.width = vertical ? h : w;
    record.height = vertical ? w : h;
    return WriteBlockRecord(state->storage, index, record);
}

void SetAutoflowEntries(ToolsServices* table)
{
    if (!table)
        return;
    table->nextAutoflowColumn = [](ShortRect* rect, std::int16_t resume, std::int16_t keep,
                                   std::int32_t, std::int32_t) -> std::int16_t {
        return FlowToNextColumn(rect, resume != 0, keep != 0);
    };
    table->autoflowNextBlock = [](ComposeState* state) -> std::int16_t {
        return ContinueFlowBlock(state) ? 1 : 0;
    };
    table->flowIntoNextFrame = &FlowIntoNextFrame;
}
