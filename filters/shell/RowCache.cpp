/*
 * Supplies the row memory of a filter run and the rolling buffers that rows pass through.
 * AllocLocked and FreeLocked sit under the buffers made here and keep the block handles in the
 * shared shell state, so callers hold plain pointers. FeedRowCache and DelayRows work on rings
 * that the caller provides and take at most one row a call, with RingSlot mapping image rows to
 * ring entries and the caller's counters carrying the position between calls. The row pool instead
 * holds a whole padded image and must be set up by InitRowPool before AllocRowPool.
 */
#include "filters/shell/RowCache.h"

#include "filters/shell/ShellInternal.h"
#include "platform/win/GlobalMemory.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace lc::shell {

namespace {

constexpr int64_t kMaxBytes = 0x7FFFFFFF;

// (width + 2 pad) x planes, or -1 when the sizes are not usable.
int64_t PaddedRowBytes(int32_t width, int32_t pad, int32_t planes)
{
    if (width <= 0 || pad < 0 || planes <= 0)
        return -1;
    // Worked in 64 bits so that a size past the 32-bit limit is noticed instead of wrapping. Width
    // 100, pad 2 and 3 planes give 104 x 3 = 312.
    int64_t bytes = (static_cast<int64_t>(width) + 2 * static_cast<int64_t>(pad)) * planes;
    return bytes > kMaxBytes ? -1 : bytes;
}

void CopyRow(uint8_t* to, const uint8_t* from, int64_t bytes)
{
    if (to != from)
        std::memcpy(to, from, static_cast<std::size_t>(bytes));
}

}  // namespace

// ---- locked blocks ----------------------------------------------------------------------------

void* AllocLocked(uint32_t bytes)
{
    if (bytes == 0)
        return nullptr;
    HGLOBAL handle = GlobalAlloc(GHND, bytes);
    if (handle == 0)
        return nullptr;
    void* data = GlobalSize(handle) >= bytes ? GlobalLock(handle) : nullptr;
    if (!data) {
        GlobalFree(handle);  // unlocked: it cannot be refused
        return nullptr;
    }
    // FreeLocked receives only the data pointer, so the handle it needs is remembered here.
    State().lockedBlocks.emplace_back(data, handle);
    return data;
}

void FreeLocked(void* block)
{
    if (!block)
        return;
    auto& blocks = State().lockedBlocks;
    auto it = std::find_if(blocks.begin(), blocks.end(),
                           [block](const auto& entry) { return entry.first == block; });
    if (it == blocks.end())
        return;
    HGLOBAL handle = it->second;
    blocks.erase(it);
    GlobalUnlock(handle);
    GlobalFree(handle);  // unlocked above: it cannot be refused
}

// ---- row buffers ------------------------------------------------------------------------------

int16_t AllocRows(uint8_t** rows, int32_t count, int32_t pad, int32_t width, int32_t planes)
{
    if (!rows)
        return 1;
    // Clearing the whole table first lets FreeRows run after a failure halfway, since the entries
    // not reached are null.
    for (int32_t i = 0; i < count; ++i)
        rows[i] = nullptr;
    const int64_t bytes = PaddedRowBytes(width, pad, planes);
    if (bytes < 0)
        return count > 0 ? 1 : 0;
    for (int32_t i = 0; i < count; ++i) {
        rows[i] = static_cast<uint8_t*>(AllocLocked(static_cast<uint32_t>(bytes)));
        if (!rows[i])
            return 1;
    }
    return 0;
}

void FreeRows(int32_t count, uint8_t** rows)
{
    if (!rows)
        return;
    for (int32_t i = 0; i < count; ++i) {
        FreeLocked(rows[i]);
        rows[i] = nullptr;
    }
}

void MirrorRowEdges(uint8_t* row, int32_t width, int32_t pad, int32_t planes)
{
    // Width must exceed pad because pixel(k) is read for k up to pad; at width equal to pad that
    // would be a pixel past the image.
    if (!row || pad <= 0 || width <= pad || planes <= 0)
        return;
    auto pixel = [&](int64_t x) { return row + (x + pad) * planes; };
    // With width 5 and pad 2, pixels -1 and -2 take 1 and 2, and pixels 5 and 6 take 3 and 2.
    for (int32_t k = 1; k <= pad; ++k) {
        std::memcpy(pixel(-k), pixel(k), static_cast<std::size_t>(planes));
        std::memcpy(pixel(width - 1 + k), pixel(width - 1 - k), static_cast<std::size_t>(planes));
    }
}

// ---- window cache -----------------------------------------------------------------------------

int32_t RingSlot(int32_t row, int32_t top, int32_t ring)
{
    if (ring <= 0)
        return 0;
    // The remainder of a row above top is negative and is moved up by one ring: row 8 with top 10
    // and ring 5 gives -2, then slot 3.
    int64_t slot = (static_cast<int64_t>(row) - top) % ring;
    return static_cast<int32_t>(slot < 0 ? slot + ring : slot);
}

int16_t FeedRowCache(int32_t half, int32_t pad, int32_t ring, int32_t width,
                     const lc::filter::FilterRect& rect, int32_t* nextIn, int32_t* nextOut,
                     int32_t planes, const uint8_t* source, uint8_t** ringRows, int32_t haveRow)
{
    // With top 0, bottom 10 and half 2, rows 0 and 1 answer 0, row 2 fills the mirrored rows above
    // and readies row 0, and rows 3 to 9 ready rows 1 to 7. Two calls without a row then mirror
    // rows 8 and 7 as rows 10 and 11, which readies rows 8 and 9. The ring needs at least 2 x half
    // + 1 entries, or rows of one window would share a slot.
    const int64_t paddedBytes = PaddedRowBytes(width, pad, planes);
    if (!nextIn || !nextOut || !ringRows || half < 0 || ring <= 0 || paddedBytes < 0)
        return 0;
    for (int32_t i = 0; i < ring; ++i)
        if (!ringRows[i])
            return 0;
    const int32_t top = rect.top;
    const int32_t bottom = rect.bottom;
    // The tests below use the row number from before the call, though *nextIn may advance in
    // between.
    const int32_t d = *nextIn;
    const bool given = haveRow != 0 && source != nullptr;
    auto slot = [&](int32_t row) { return ringRows[RingSlot(row, top, ring)]; };

    if (given && d < bottom) {
        uint8_t* row = slot(d);
        CopyRow(row + static_cast<int64_t>(pad) * planes, source,
                static_cast<int64_t>(width) * planes);
        // Edges are mirrored on storing, so later copies of whole padded rows carry finished
        // sides.
        MirrorRowEdges(row, width, pad, planes);
        ++*nextIn;
    }
    if (top + half < d && d < bottom) {
        ++*nextOut;
        return 1;
    }
    if (d < top + half)
        return 0;
    if (d == top + half && given) {
        // The rows above the top mirror the rows below it; the top row is not repeated.
        for (int32_t i = 0; i < half; ++i)
            CopyRow(ringRows[RingSlot(top - 1 - i, top, ring)], slot(top + 1 + i), paddedBytes);
        ++*nextOut;
        return 1;
    }
    if (d < bottom || *nextOut >= bottom)
        return 0;
    // Beyond the bottom, virtual row d mirrors row 2 (bottom - 1) - d.
    CopyRow(slot(d), slot(2 * (bottom - 1) - d), paddedBytes);
    ++*nextIn;
    ++*nextOut;
    return 1;
}

// ---- delay line -------------------------------------------------------------------------------

int16_t DelayRows(int32_t delay, int32_t rowBytes, const lc::filter::FilterRect& rect,
                  int32_t* inCount, int32_t* outCount, const uint8_t* source, uint8_t* dest,
                  uint8_t** ringRows, int32_t haveRow)
{
    const bool given = haveRow != 0 && source != nullptr;
    if (!inCount || !outCount || !dest || rowBytes <= 0 || delay < 0)
        return 0;
    if (delay == 0) {
        if (!given)
            return 0;
        CopyRow(dest, source, rowBytes);
        return 1;
    }
    if (!ringRows)
        return 0;
    const int32_t top = rect.top;
    const int32_t bottom = rect.bottom;
    const int32_t c = *inCount;
    uint8_t* row = ringRows[RingSlot(c, top, delay)];
    if (!row)
        return 0;
    int16_t written = 0;
    // The ring has exactly delay slots, so the slot for row c still holds row c - delay. It must
    // be emitted before the new row overwrites it: with delay 3 and top 0, row 3 sends out row 0
    // and then takes slot 0.
    if (*outCount < bottom && static_cast<int64_t>(c) - top >= delay) {
        CopyRow(dest, row, rowBytes);
        ++*outCount;
        written = 1;
    }
    if (given && c < bottom) {
        CopyRow(row, source, rowBytes);
        ++*inCount;
    } else if (c >= bottom) {
        // Past the bottom the counter runs on without storing, which moves each later call to the
        // next waiting row.
        ++*inCount;
    }
    return written;
}

// ---- row pool ---------------------------------------------------------------------------------

int32_t ComputeRowBlocking(int32_t rowBytes, int32_t rowCount, RowBlocking* out)
{
    RowBlocking blocking{0, 0, 0};
    int32_t blocks = 0;
    if (rowBytes > 0 && rowCount > 0) {
        // A row longer than a block gets a block of its own.
        blocking.rowsPerBlock = std::max(1, std::min(rowCount, kRowBlockBytes / rowBytes));
        blocking.bytesPerBlock = blocking.rowsPerBlock * rowBytes;
        // 50 rows of 3000 bytes go 21 to a block of 63000 bytes; that makes 3 blocks, the last
        // with 8 rows or 24000 bytes.
        blocks = (rowCount + blocking.rowsPerBlock - 1) / blocking.rowsPerBlock;
        int32_t lastRows = rowCount % blocking.rowsPerBlock;
        if (lastRows == 0)
            lastRows = blocking.rowsPerBlock;
        blocking.lastBlockBytes = lastRows * rowBytes;
    }
    if (out)
        *out = blocking;
    return blocks;
}

uint8_t** AllocRowBlocks(int32_t rowBytes, int32_t rowCount)
{
    RowBlocking blocking{};
    const int32_t blocks = ComputeRowBlocking(rowBytes, rowCount, &blocking);
    if (blocks == 0)
        return nullptr;
    const uint64_t tableBytes = static_cast<uint64_t>(rowCount) * sizeof(uint8_t*);
    if (tableBytes > static_cast<uint64_t>(kMaxBytes))
        return nullptr;
    auto** table = static_cast<uint8_t**>(AllocLocked(static_cast<uint32_t>(tableBytes)));
    if (!table)
        return nullptr;
    for (int32_t i = 0; i < rowCount; ++i) {
        const int32_t inBlock = i % blocking.rowsPerBlock;
        if (inBlock == 0) {
            const bool last = i / blocking.rowsPerBlock == blocks - 1;
            auto* block = static_cast<uint8_t*>(AllocLocked(static_cast<uint32_t>(
                last ? blocking.lastBlockBytes : blocking.bytesPerBlock)));
            if (!block) {
                // Only the first row of a block is a pointer from AllocLocked, so the loop steps
                // by whole blocks; the table goes last because its entries are read here.
                for (int32_t j = 0; j < i; j += blocking.rowsPerBlock)
                    FreeLocked(table[j]);
                FreeLocked(table);
                return nullptr;
            }
            table[i] = block;
        } else {
            table[i] = table[i - inBlock] + static_cast<int64_t>(inBlock) * rowBytes;
        }
    }
    return table;
}

void FreeRowBlocks(uint8_t** table, int32_t rowBytes, int32_t rowCount)
{
    if (!table)
        return;
    // The sizes must be those given to AllocRowBlocks, since the block starts are worked out again
    // from them and not stored.
    RowBlocking blocking{};
    if (ComputeRowBlocking(rowBytes, rowCount, &blocking) > 0)
        for (int32_t i = 0; i < rowCount; i += blocking.rowsPerBlock)
            FreeLocked(table[i]);
    FreeLocked(table);
}

void InitRowPool(RowPool* pool, int32_t rows, int32_t width, int32_t planes, int32_t pad)
{
    if (!pool)
        return;
    pool->rows = rows;
    pool->width = width;
    pool->planes = planes;
    pool->pad = pad;
    pool->rowCount = rows + 2 * pad;
    pool->table = nullptr;
    // For 100 rows of 200 pixels, 3 planes and pad 2 this is 104 x (3 x 204 + 4) = 64064.
    const int64_t memory = (static_cast<int64_t>(rows) + 2 * static_cast<int64_t>(pad)) *
                           (static_cast<int64_t>(planes) *
                                (static_cast<int64_t>(width) + 2 * static_cast<int64_t>(pad)) +
                            4);
    pool->memory = memory < 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(memory, UINT32_MAX));
}

int16_t AllocRowPool(RowPool* pool)
{
    if (!pool)
        return 3;
    const int64_t rowBytes = PaddedRowBytes(pool->width, pool->pad, pool->planes);
    if (rowBytes < 0)
        return 3;
    pool->table = AllocRowBlocks(static_cast<int32_t>(rowBytes), pool->rowCount);
    return pool->table ? 0 : 3;
}

void FreeRowPool(RowPool* pool)
{
    if (!pool || !pool->table)
        return;
    // Worked out from the pool's fields again, so width, pad, planes and rowCount must not change
    // between AllocRowPool and this call.
    const int64_t rowBytes = PaddedRowBytes(pool->width, pool->pad, pool->planes);
    FreeRowBlocks(pool->table, static_cast<int32_t>(rowBytes), pool->rowCount);
    pool->table = nullptr;
}

}  // namespace lc::shell
