/*
 * Keeps one process-wide vector of shift pairs, masters first and pages behind them. Allocation
 * drops the old table before it checks the new counts, so a failed call leaves no table. Adding
 * and reading both go through Entry, whose null answer turns them into no-ops or zeros.
 */
#include "view/PageOffsets.h"

#include <new>
#include <vector>

namespace {

struct OffsetTable {
    // Kept apart from `pairs` because a table for zero masters and zero pages still exists.
    bool exists = false;
    std::int32_t masters = 0;
    std::vector<PageOffset> pairs;
};

OffsetTable& Table()
{
    static OffsetTable table;
    return table;
}

PageOffset* Entry(bool master, std::int32_t index)
{
    OffsetTable& t = Table();
    if (!t.exists || index < 0)
        return nullptr;
    // With 2 masters, page 3 is pair 5; without this test master index 2 would reach page 0's
    // pair.
    if (master && index >= t.masters)
        return nullptr;
    const std::size_t at = static_cast<std::size_t>(master ? index : t.masters + index);
    return at < t.pairs.size() ? &t.pairs[at] : nullptr;
}

}  // namespace

bool AllocPageOffsets(std::int32_t masterCount, std::int32_t pageCount)
{
    FreePageOffsets();
    if (masterCount < 0 || pageCount < 0)
        return false;
    OffsetTable& t = Table();
    try {
        t.pairs.assign(static_cast<std::size_t>(masterCount) + static_cast<std::size_t>(pageCount),
                       PageOffset{});
    } catch (const std::bad_alloc&) {
        t.pairs.clear();
        return false;
    }
    t.masters = masterCount;
    t.exists = true;
    return true;
}

void FreePageOffsets()
{
    OffsetTable& t = Table();
    t.exists = false;
    t.masters = 0;
    std::vector<PageOffset>().swap(t.pairs);
}

bool PageOffsetsExist()
{
    return Table().exists;
}

std::int32_t PageOffsetMasterCount()
{
    return Table().exists ? Table().masters : 0;
}

void AddPageOffset(bool master, std::int32_t index, std::int32_t dx, std::int32_t dy)
{
    if (PageOffset* e = Entry(master, index)) {
        e->dx += dx;
        e->dy += dy;
    }
}

PageOffset GetPageOffset(bool master, std::int32_t index)
{
    if (const PageOffset* e = Entry(master, index))
        return *e;
    return {};
}
