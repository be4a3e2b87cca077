#include "filters/shell/RowCache.h"

#include "filters/shell/Shell.h"
#include "platform/win/GlobalMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace lc::shell {
namespace {

using lc::filter::FilterRect;

// Every byte of source row r holds r + 1, so a window row tells which row it came from.
std::vector<uint8_t> SourceRow(int32_t row, int32_t bytes)
{
    return std::vector<uint8_t>(static_cast<std::size_t>(bytes), static_cast<uint8_t>(row + 1));
}

// The source row each window row holds, read at image pixel 0 and checked at the last pixel.
struct CacheRun {
    std::vector<int32_t> readyAfterRow;  // how many source rows were fed when each window came
    std::vector<std::vector<int>> windows;
};

CacheRun RunCache(int32_t half, int32_t top, int32_t bottom)
{
    const int32_t width = 6;
    const int32_t pad = 2;
    const int32_t planes = 1;
    const int32_t ring = 2 * half + 1;
    std::vector<uint8_t*> rows(static_cast<std::size_t>(ring));
    EXPECT_EQ(AllocRows(rows.data(), ring, pad, width, planes), 0);
    const FilterRect rect{static_cast<int16_t>(top), 0, static_cast<int16_t>(bottom), width};
    int32_t nextIn = top;
    int32_t nextOut = top;
    CacheRun run;
    int32_t fed = 0;
    auto collect = [&](int32_t out) {
        std::vector<int> window;
        for (int32_t r = out - half; r <= out + half; ++r) {
            const uint8_t* row = WindowRow(rows.data(), ring, top, r);
            EXPECT_EQ(row[pad * planes], row[(pad + width - 1) * planes]);
            window.push_back(row[pad * planes] - 1);
        }
        run.readyAfterRow.push_back(fed);
        run.windows.push_back(window);
    };
    for (int32_t r = top; r < bottom; ++r) {
        std::vector<uint8_t> source = SourceRow(r, width * planes);
        ++fed;
        const int32_t out = nextOut;
        if (FeedRowCache(half, pad, ring, width, rect, &nextIn, &nextOut, planes, source.data(),
                         rows.data(), 1))
            collect(out);
    }
    for (int guard = 0; guard < 1000; ++guard) {
        const int32_t out = nextOut;
        if (!FeedRowCache(half, pad, ring, width, rect, &nextIn, &nextOut, planes, nullptr,
                          rows.data(), 0))
            break;
        collect(out);
    }
    FreeRows(ring, rows.data());
    return run;
}

TEST(RowCacheTest, MirrorRowEdgesReflectsAboutTheEdgePixel)
{
    const int32_t width = 5, pad = 2, planes = 2;
    std::vector<uint8_t> row(static_cast<std::size_t>((width + 2 * pad) * planes), 0);
    for (int32_t x = 0; x < width; ++x)
        for (int32_t p = 0; p < planes; ++p)
            row[static_cast<std::size_t>((x + pad) * planes + p)] = static_cast<uint8_t>(10 * x + p);
    MirrorRowEdges(row.data(), width, pad, planes);
    // Pixels -2, -1 | 0..4 | 5, 6 hold image pixels 2, 1 | 0..4 | 3, 2.
    const int expected[] = {2, 1, 0, 1, 2, 3, 4, 3, 2};
    for (int32_t i = 0; i < width + 2 * pad; ++i)
        for (int32_t p = 0; p < planes; ++p)
            EXPECT_EQ(row[static_cast<std::size_t>(i * planes + p)], 10 * expected[i] + p) << i;
}

TEST(RowCacheTest, MirrorRowEdgesLeavesARowNoWiderThanItsPad)
{
    std::vector<uint8_t> row = {7, 7, 1, 2, 7, 7};
    MirrorRowEdges(row.data(), 2, 2, 1);
    EXPECT_EQ(row, (std::vector<uint8_t>{7, 7, 1, 2, 7, 7}));
}

TEST(RowCacheTest, HalfZeroMakesEveryRowAWindowAtOnce)
{
    CacheRun run = RunCache(0, 0, 4);
    EXPECT_EQ(run.readyAfterRow, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(run.windows, (std::vector<std::vector<int>>{{0}, {1}, {2}, {3}}));
}

TEST(RowCacheTest, HeightOfHalfPlusOneGivesTheFirstWindowWithTheLastRow)
{
    CacheRun run = RunCache(2, 0, 3);
    EXPECT_EQ(run.readyAfterRow, (std::vector<int32_t>{3, 3, 3}));
    EXPECT_EQ(run.windows, (std::vector<std::vector<int>>{
                               {2, 1, 0, 1, 2}, {1, 0, 1, 2, 1}, {0, 1, 2, 1, 0}}));
}

TEST(RowCacheTest, RowsBeyondTheBottomMirrorTheRowsAboveIt)
{
    CacheRun run = RunCache(2, 0, 100);
    ASSERT_EQ(run.windows.size(), 100u);
    EXPECT_EQ(run.windows[0], (std::vector<int>{2, 1, 0, 1, 2}));
    EXPECT_EQ(run.windows[50], (std::vector<int>{48, 49, 50, 51, 52}));
    // Virtual rows 100 and 101 take rows 98 and 97.
    EXPECT_EQ(run.windows[98], (std::vector<int>{96, 97, 98, 99, 98}));
    EXPECT_EQ(run.windows[99], (std::vector<int>{97, 98, 99, 98, 97}));
    EXPECT_EQ(run.readyAfterRow[97], 100);
    EXPECT_EQ(run.readyAfterRow[98], 100);
}

TEST(RowCacheTest, ARectangleBelowTheTopOfTheImageUsesItsOwnRows)
{
    CacheRun run = RunCache(1, 10, 14);
    EXPECT_EQ(run.windows, (std::vector<std::vector<int>>{
                               {11, 10, 11}, {10, 11, 12}, {11, 12, 13}, {12, 13, 12}}));
}

TEST(RowCacheTest, DelayThreeEmitsNothingForThreeRowsThenFlushesToTheBottom)
{
    const int32_t delay = 3, bytes = 4;
    std::vector<uint8_t*> ring(delay);
    ASSERT_EQ(AllocRows(ring.data(), delay, 0, bytes, 1), 0);
    const FilterRect rect{0, 0, 10, 4};
    int32_t in = 0, out = 0;
    std::vector<int> emitted;
    std::vector<uint8_t> dest(bytes);
    for (int32_t r = 0; r < 10; ++r) {
        std::vector<uint8_t> source = SourceRow(r, bytes);
        emitted.push_back(DelayRows(delay, bytes, rect, &in, &out, source.data(), dest.data(),
                                    ring.data(), 1)
                              ? dest[0] - 1
                              : -1);
    }
    for (int i = 0; i < 4; ++i)
        emitted.push_back(DelayRows(delay, bytes, rect, &in, &out, nullptr, dest.data(),
                                    ring.data(), 0)
                              ? dest[0] - 1
                              : -1);
    EXPECT_EQ(emitted, (std::vector<int>{-1, -1, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1}));
    EXPECT_EQ(out, 10);
    FreeRows(delay, ring.data());
}

TEST(RowCacheTest, DelayZeroCopiesStraightThrough)
{
    const FilterRect rect{0, 0, 10, 4};
    int32_t in = 0, out = 0;
    std::vector<uint8_t> source = SourceRow(4, 4), dest(4, 0);
    EXPECT_EQ(DelayRows(0, 4, rect, &in, &out, source.data(), dest.data(), nullptr, 1), 1);
    EXPECT_EQ(dest, source);
    EXPECT_EQ(DelayRows(0, 4, rect, &in, &out, nullptr, dest.data(), nullptr, 0), 0);
}

struct BlockingCase {
    int32_t rowBytes, rowCount;
    int32_t blocks, rowsPerBlock, bytesPerBlock, lastBlockBytes;
};

TEST(RowCacheTest, RowBlockingTable)
{
    const BlockingCase cases[] = {
        {1000, 130, 3, 64, 64000, 2000},
        {1000, 128, 2, 64, 64000, 64000},
        {100, 10, 1, 10, 1000, 1000},
        {64000, 3, 3, 1, 64000, 64000},
        // Rows longer than a block: one row per block.
        {70000, 3, 3, 1, 70000, 70000},
        {0, 5, 0, 0, 0, 0},
        {10, 0, 0, 0, 0, 0},
        {-4, 5, 0, 0, 0, 0},
    };
    for (const BlockingCase& c : cases) {
        RowBlocking blocking{-1, -1, -1};
        EXPECT_EQ(ComputeRowBlocking(c.rowBytes, c.rowCount, &blocking), c.blocks) << c.rowBytes;
        EXPECT_EQ(blocking.rowsPerBlock, c.rowsPerBlock) << c.rowBytes;
        EXPECT_EQ(blocking.bytesPerBlock, c.bytesPerBlock) << c.rowBytes;
        EXPECT_EQ(blocking.lastBlockBytes, c.lastBlockBytes) << c.rowBytes;
    }
}

TEST(RowCacheTest, RowBlocksPlaceRowsConsecutivelyAndFreeCleanly)
{
    const std::size_t before = lc::win::GlobalBlockCount();
    uint8_t** table = AllocRowBlocks(1000, 130);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(lc::win::GlobalBlockCount(), before + 4);  // the table and three blocks
    EXPECT_EQ(table[63], table[0] + 63 * 1000);
    EXPECT_EQ(table[127], table[64] + 63 * 1000);
    EXPECT_EQ(table[129], table[128] + 1000);
    for (int i = 0; i < 130; ++i)
        std::memset(table[i], i, 1000);  // every row is writable to its end
    EXPECT_EQ(table[129][999], 129);
    FreeRowBlocks(table, 1000, 130);
    EXPECT_EQ(lc::win::GlobalBlockCount(), before);
}

TEST(RowCacheTest, AFailedBlockFreesEverythingAllocatedSoFar)
{
    const std::size_t before = lc::win::GlobalBlockCount();
    lc::win::GlobalAllocFaults().Arm(3, lc::FaultRepeat::Once);  // the table, block 1, block 2
    EXPECT_EQ(AllocRowBlocks(1000, 130), nullptr);
    EXPECT_EQ(lc::win::GlobalAllocFaults().Disarm(), 1);
    EXPECT_EQ(lc::win::GlobalBlockCount(), before);
    EXPECT_EQ(AllocRowBlocks(0, 10), nullptr);
    EXPECT_EQ(AllocRowBlocks(10, -1), nullptr);
}

TEST(RowCacheTest, RowPoolEstimatesAndAllocatesPaddedRows)
{
    RowPool pool{};
    InitRowPool(&pool, 20, 30, 3, 2);
    EXPECT_EQ(pool.rowCount, 24);
    EXPECT_EQ(pool.memory, 24u * (3u * 34u + 4u));
    EXPECT_EQ(pool.table, nullptr);
    ASSERT_EQ(AllocRowPool(&pool), 0);
    std::memset(pool.table[23], 1, 3 * 34);
    FreeRowPool(&pool);
    EXPECT_EQ(pool.table, nullptr);
    lc::win::GlobalAllocFaults().Arm(1, lc::FaultRepeat::Once);
    EXPECT_EQ(AllocRowPool(&pool), 3);
    EXPECT_EQ(lc::win::GlobalAllocFaults().Disarm(), 1);
}

TEST(RowCacheTest, AllocRowsKeepsTheRowsMadeBeforeAFailure)
{
    uint8_t* rows[3] = {reinterpret_cast<uint8_t*>(1), reinterpret_cast<uint8_t*>(1),
                        reinterpret_cast<uint8_t*>(1)};
    lc::win::GlobalAllocFaults().Arm(2, lc::FaultRepeat::Once);
    EXPECT_EQ(AllocRows(rows, 3, 1, 10, 3), 1);
    EXPECT_EQ(lc::win::GlobalAllocFaults().Disarm(), 1);
    EXPECT_NE(rows[0], nullptr);
    EXPECT_EQ(rows[1], nullptr);
    EXPECT_EQ(rows[2], nullptr);
    FreeRows(3, rows);
    FreeRows(3, rows);  // twice is safe
    EXPECT_EQ(rows[0], nullptr);
}

TEST(RowCacheTest, FreeLockedIgnoresNullAndForeignPointers)
{
    const std::size_t before = lc::win::GlobalBlockCount();
    uint8_t local[4] = {};
    FreeLocked(nullptr);
    FreeLocked(local);
    void* block = AllocLocked(16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(AllocLocked(0), nullptr);
    FreeLocked(block);
    FreeLocked(block);
    EXPECT_EQ(lc::win::GlobalBlockCount(), before);
}

}  // namespace
}  // namespace lc::shell
