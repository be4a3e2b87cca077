// Point lists: list operations, bounds, transformation and the scan-line test.
//
// Every walk steps through the points of the store's current block by the record size and
// asks the store library only at block ends; the crossing table of a row is a fixed array on
// the stack, so testing a row allocates nothing.
#include "store/PointLists.h"

#include "store/PageRecords.h"
#include "store/services/ViewServices.h"

#include "platform/memory/Memory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

std::int16_t Add16(std::int16_t a, std::int16_t b)
{
    return static_cast<std::int16_t>(a + b);   // wraps, as the memory library's 16-bit add
}

std::int16_t Sub16(std::int16_t a, std::int16_t b)
{
    return static_cast<std::int16_t>(a - b);
}

bool IsPointList(HSTORELIST list)
{
    return FSGetListType(list) == kPointRecordType &&
           FSGetListElementSize(list) == kPointRecordSize;
}

bool NamesList(std::int16_t id)
{
    return id != -1 && id != 0;
}

ShortPoint ReadPoint(const std::uint8_t* at)
{
    ShortPoint p;
    std::memcpy(&p, at, sizeof p);
    return p;
}

// Calls visit(element) for every point of the open list, block by block; visit answers
// false to stop the walk.
template <typename Visit>
void WalkPoints(HSTORELIST list, Visit&& visit)
{
    for (std::uint8_t* p = FSFirstElement(list, 0); p; p = FSNextElement(list)) {
        for (std::uint8_t* end = FSGetListBlockEnd(list); p < end; p += kPointRecordSize) {
            if (!visit(p))
                return;
        }
    }
}

// The crossings of one row: at most kMaxRowCrossings, ascending. When the table is full the
// largest value gives way to a smaller one, so it always holds the smallest of those met.
class CrossingTable {
public:
    void Insert(std::int16_t x)
    {
        int at = m_count;
        if (m_count == kMaxRowCrossings) {
            if (x >= m_values[kMaxRowCrossings - 1])
                return;   // larger than (or as large as) every stored one: dropped
            at = kMaxRowCrossings - 1;   // the largest is dropped
        } else {
            ++m_count;
        }
        while (at > 0 && m_values[at - 1] > x) {
            m_values[at] = m_values[at - 1];
            --at;
        }
        m_values[at] = x;
    }

    int Count() const { return m_count; }
    std::int16_t At(int i) const { return m_values[i]; }

private:
    std::int16_t m_values[kMaxRowCrossings] = {};
    int m_count = 0;
};

// How an edge from prev to cur meets row y.
struct EdgeCrossing {
    bool crosses = false;   // false: horizontal, or the row misses the edge
    std::int16_t x = 0;
    int direction = 0;      // +1 / -1 at a vertex on the row, 0 between the end points
};

EdgeCrossing CrossEdge(ShortPoint prev, ShortPoint cur, std::int16_t y)
{
    EdgeCrossing c;
    if (prev.v == cur.v)
        return c;
    if ((y < prev.v && y < cur.v) || (y > prev.v && y > cur.v))
        return c;
    c.crosses = true;
    if (y == prev.v) {
        c.x = prev.h;
        c.direction = y < cur.v ? 1 : -1;
    } else if (y == cur.v) {
        c.x = cur.h;
        c.direction = y < prev.v ? 1 : -1;
    } else {
        const std::int32_t dy = cur.v - prev.v;
        const std::int32_t offset = VMMulDiv(y - prev.v, cur.h - prev.h, dy / 2, dy);
        c.x = static_cast<std::int16_t>(prev.h + offset);
    }
    return c;
}

// The two edges at a vertex on the row lead opposite ways in y: the outline passes through
// the row there, and the vertex counts once (the second edge adds nothing).
bool PassesThrough(int previousDirection, int direction)
{
    return (previousDirection == 1 && direction == -1) ||
           (previousDirection == -1 && direction == 1);
}

}  // namespace

// ---- Lists ---------------------------------------------------------------------------------

lc::ErrCode NewPointList(HSTORE store, std::int16_t writable, std::int16_t* id,
                         HSTORELIST* list)
{
    if (!id || !list)
        return lc::Fail(lc::kErrRefused);
    *id = -1;
    *list = 0;
    if (lc::ErrCode err = FSNewList(store, kPointRecordType, id); err != lc::kNoErr) {
        *id = -1;
        return err;
    }
    if (lc::ErrCode err = FSOpenList(store, *id, writable, list); err != lc::kNoErr) {
        *list = 0;
        lc::IgnoreCode(DeleteListById(store, id), "the open's failure is the one to report");
        *id = -1;
        return err;
    }
    return lc::kNoErr;
}

lc::ErrCode DeleteListById(HSTORE store, std::int16_t* id)
{
    if (!id)
        return lc::Fail(lc::kErrRefused);
    if (!NamesList(*id))
        return lc::kNoErr;
    if (lc::ErrCode err = FSDeleteList(store, *id); err != lc::kNoErr)
        return err;
    *id = -1;
    return lc::kNoErr;
}

lc::ErrCode CloseListHandle(HSTORELIST* list)
{
    if (!list)
        return lc::Fail(lc::kErrRefused);
    if (*list == 0)
        return lc::kNoErr;
    const lc::ErrCode err = FSCloseList(*list);
    *list = 0;
    return err;
}

lc::ErrCode DeleteListElement(HSTORELIST list, std::int32_t index)
{
    return FSChangeElements(list, 1, index, 1, 0, 0);
}

// ---- Bounds and transformation -------------------------------------------------------------

lc::ErrCode GetPointListBounds(const SEGMENT* seg, std::int16_t listId, bool openIt,
                               HSTORELIST list, ShortRect* out, bool relative)
{
    if (!out || (relative && !seg))
        return lc::Fail(lc::kErrRefused);
    HSTORELIST opened = 0;
    if (openIt) {
        const HSTORE store = CurrentPub().store;
        if (store == 0 || !NamesList(listId))
            return lc::Fail(lc::kErrRefused);
        if (lc::ErrCode err = FSOpenList(store, listId, 0, &opened); err != lc::kNoErr)
            return err;
        list = opened;
    }

    lc::ErrCode err = lc::kNoErr;
    bool any = false;
    ShortRect bounds{};
    if (!IsPointList(list)) {
        err = FSGetListFields(list) ? lc::Fail(kErrStoreWrongType) : lc::Fail(lc::kErrBadHandle);
    } else {
        ShortPoint offset{0, 0};
        if (relative)
            offset = ShortPoint(seg->bounds.left, seg->bounds.top);
        WalkPoints(list, [&](const std::uint8_t* at) {
            const ShortPoint p = ReadPoint(at);
            const std::int16_t x = Add16(p.h, offset.h);
            const std::int16_t y = Add16(p.v, offset.v);
            if (!any) {
                bounds.left = bounds.right = x;
                bounds.top = bounds.bottom = y;
                any = true;
            } else {
                bounds.left = std::min(bounds.left, x);
                bounds.top = std::min(bounds.top, y);
                bounds.right = std::max(bounds.right, x);
                bounds.bottom = std::max(bounds.bottom, y);
            }
            return true;
        });
        err = FSIterStatus(list);
        if (err == lc::kNoErr && !any)
            err = lc::Fail(lc::kErrRefused);
    }
    if (err == lc::kNoErr)
        *out = bounds;
    if (opened != 0) {
        const lc::ErrCode closeErr = CloseListHandle(&opened);
        if (err == lc::kNoErr)
            err = closeErr;
    }
    return err;
}

lc::ErrCode TransformPointList(HSTORE store, const SEGMENT* seg, const DMATRIX* matrix,
                               const ShortPoint* origin, bool wrap)
{
    if (!seg || !matrix || !origin)
        return lc::Fail(lc::kErrRefused);
    std::int16_t listId = seg->wrapListId;
    if (!wrap) {
        if (GetSegKind(*seg) != kSegKindPolygon)
            return lc::Fail(lc::kErrRefused);
        listId = seg->polygon.pointListId;
    }
    if (!NamesList(listId))
        return lc::kNoErr;

    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, listId, 1, &list); err != lc::kNoErr)
        return err;
    lc::ErrCode err = lc::kNoErr;
    if (!IsPointList(list)) {
        err = lc::Fail(kErrStoreWrongType);
    } else {
        const ShortPoint shift = *origin;
        const ShortPoint objectOrigin(seg->bounds.left, seg->bounds.top);
        std::uint32_t markedBlock = 0;
        WalkPoints(list, [&](std::uint8_t* at) {
            ShortPoint p = ReadPoint(at);
            p = ShortPoint(Add16(p.h, shift.h), Add16(p.v, shift.v));
            // A point pushed past the edge of the page space stays on the edge, clamped: the
            // outline keeps its vertex count and order.
            [[maybe_unused]] const bool fitted = XformPointD(p, *matrix);
            if (wrap)
                p = ShortPoint(Sub16(p.h, objectOrigin.h), Sub16(p.v, objectOrigin.v));
            std::memcpy(at, &p, sizeof p);
            const std::uint32_t block = FSGetListCurrentBlock(list);
            if (block != markedBlock) {
                FSSetListChanged(list);
                if (lc::ErrCode markErr = FSMarkModified(block); markErr != lc::kNoErr) {
                    err = markErr;
                    return false;
                }
                markedBlock = block;
            }
            return true;
        });
        if (err == lc::kNoErr)
            err = FSIterStatus(list);
    }
    const lc::ErrCode closeErr = CloseListHandle(&list);
    return err != lc::kNoErr ? err : closeErr;
}

// ---- Scan lines ----------------------------------------------------------------------------

lc::ErrCode ScanLineCrossings(HSTORELIST statusList, HSTORELIST pointList, std::int16_t y,
                              std::int16_t minWidth, std::int16_t* count, std::int16_t* spans)
{
    if (!count || !spans)
        return lc::Fail(lc::kErrRefused);
    if (!FSGetListFields(pointList))
        return lc::Fail(lc::kErrBadHandle);
    if (!IsPointList(pointList))
        return lc::Fail(kErrStoreWrongType);
    const std::uint8_t* last = FSFirstElement(pointList, -2);
    if (!last)
        return FSIterStatus(statusList);
    const ShortPoint closing = ReadPoint(last);

    // Where a vertex on the row joins the last edge to the first, the first edge must know
    // the direction the last edge arrived with, or a vertex the outline passes through would
    // count twice and turn the row inside out (ScanLineTest.VertexOrderDoesNotMatter). So a
    // first walk finds the direction of the last edge that meets the row.
    int previousDirection = 0;
    ShortPoint prev = closing;
    WalkPoints(pointList, [&](const std::uint8_t* at) {
        const ShortPoint cur = ReadPoint(at);
        if (const EdgeCrossing c = CrossEdge(prev, cur, y); c.crosses)
            previousDirection = c.direction;
        prev = cur;
        return true;
    });
    if (lc::ErrCode err = FSIterStatus(pointList); err != lc::kNoErr)
        return err;

    CrossingTable table;
    prev = closing;
    WalkPoints(pointList, [&](const std::uint8_t* at) {
        const ShortPoint cur = ReadPoint(at);
        if (const EdgeCrossing c = CrossEdge(prev, cur, y); c.crosses) {
            if (!PassesThrough(previousDirection, c.direction))
                table.Insert(c.x);
            previousDirection = c.direction;
        }
        prev = cur;
        return true;
    });
    if (lc::ErrCode err = FSIterStatus(pointList); err != lc::kNoErr)
        return err;

    int written = 0;
    for (int i = 0; i + 1 < table.Count() && written < kMaxRowSpans; i += 2) {
        const std::int16_t left = table.At(i);
        const std::int16_t right = table.At(i + 1);
        if (right - left >= minWidth) {
            spans[2 * written] = left;
            spans[2 * written + 1] = right;
            ++written;
        }
    }
    *count = static_cast<std::int16_t>(written);
    return FSIterStatus(statusList);
}

lc::ErrCode PointInPolygon(HSTORELIST statusList, HSTORELIST pointList, const ShortPoint* pt,
                           int* inside, std::int16_t* nearestX)
{
    if (!pt || !inside)
        return lc::Fail(lc::kErrRefused);
    // The nearest inside position stands a quarter of the view's half-scale word inside an
    // edge.
    const ViewServices* view = nullptr;
    if (nearestX)
        if (lc::ErrCode err = GetServices(&view); err != lc::kNoErr)
            return err;
    *inside = 0;
    std::int16_t spans[2 * kMaxRowSpans];
    std::int16_t count = 0;
    if (lc::ErrCode err = ScanLineCrossings(statusList, pointList, pt->v, 0, &count, spans);
        err != lc::kNoErr)
        return err;
    const std::int32_t h = view ? view->viewHalfScale() : 0;
    std::int32_t best = 32767;
    for (int i = 0; i < count; ++i) {
        const std::int32_t left = spans[2 * i];
        const std::int32_t right = spans[2 * i + 1];
        if (left <= pt->h && pt->h <= right) {
            *inside = 1;
            break;
        }
        if (!nearestX)
            continue;
        if (const std::int32_t d = std::abs(left - pt->h); d < best) {
            best = d;
            *nearestX = static_cast<std::int16_t>(left + h / 2);
        }
        if (const std::int32_t d = std::abs(pt->h - right); d < best) {
            best = d;
            *nearestX = static_cast<std::int16_t>(right - h / 2);
        }
    }
    return FSIterStatus(statusList);
}

std::int32_t RoundDouble(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = value > 0 ? value + 0.5 : value - 0.5;
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    if (rounded >= kMax)
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= kMin)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}
