// Row machinery of the filter shell: locked row buffers, the rolling window cache with mirrored
// edges, the delay line, the whole-image row pool, and progress and abort reporting.
//
// Rows are padded: pixels interleaved by plane, `pad` pixels on each side, image pixel x at byte
// (x + pad) x planes. Row buffers come from moveable global blocks that stay locked for the run.
#pragma once

#include <cstdint>

#include "platform/filterhost/FilterInterface.h"

namespace lc::shell {

// The cache and the delay line run over the rows top (first) to bottom (one past the last) of a
// rectangle, usually the working rectangle; only those two fields are read. Their counters are
// kept by the caller and start at top.

// ---- Locked blocks ----------------------------------------------------------------------------

// A moveable global block of at least `bytes` bytes (zero-filled), locked; null when it cannot
// be had or locked (nothing is left allocated then). A size of 0 gives null.
void* AllocLocked(uint32_t bytes);

// Unlocks and frees a block from AllocLocked; null and unknown pointers are ignored.
void FreeLocked(void* block);

// ---- Row buffers ------------------------------------------------------------------------------

// Clears rows[0..count-1], then gives each a locked row of (width + 2 x pad) x planes bytes.
// Answers 0, or 1 at the first failure; rows allocated so far stay in the table for FreeRows.
// Non-positive sizes answer 1 with the table cleared.
[[nodiscard]] int16_t AllocRows(uint8_t** rows, int32_t count, int32_t pad, int32_t width,
                                int32_t planes);

// Frees every non-null row of the table and clears its entry. Safe to call twice.
void FreeRows(int32_t count, uint8_t** rows);

// Fills the pad pixels of both ends of a padded row by reflection about the edge pixel (which is
// not repeated): pixel -k takes pixel k, pixel width-1+k takes width-1-k. Needs width > pad;
// otherwise the row is left as it is.
void MirrorRowEdges(uint8_t* row, int32_t width, int32_t pad, int32_t planes);

// ---- Window cache -----------------------------------------------------------------------------

// Stores a source row (when haveRow is nonzero) into the ring and tells whether the window of
// 2 x half + 1 padded rows around *nextOut (its value before the call) is ready: 1 ready, 0 not
// yet. Call once per source row, then without a row until it answers 0. With a ready answer the
// window is ringRows[RingSlot(out - half)] ... ringRows[RingSlot(out + half)]. The span's height
// must exceed half.
[[nodiscard]] int16_t FeedRowCache(int32_t half, int32_t pad, int32_t ring, int32_t width,
                                   const lc::filter::FilterRect& rect, int32_t* nextIn, int32_t* nextOut,
                                   int32_t planes, const uint8_t* source, uint8_t** ringRows,
                                   int32_t haveRow);

// The ring slot of absolute row r: (r - top) mod ring taken in 0..ring-1.
int32_t RingSlot(int32_t row, int32_t top, int32_t ring);

// The ring row that holds absolute row `row`.
inline uint8_t* WindowRow(uint8_t** ringRows, int32_t ring, int32_t top, int32_t row) {
    return ringRows[RingSlot(row, top, ring)];
}

// ---- Delay line -------------------------------------------------------------------------------

// Emits the row stored `delay` rows earlier into dest; 1 when a row was written, else 0. With
// delay 0 a given row is copied straight through. Keeps emitting after the input ends until the
// output counter reaches the bottom.
[[nodiscard]] int16_t DelayRows(int32_t delay, int32_t rowBytes, const lc::filter::FilterRect& rect,
                                int32_t* inCount, int32_t* outCount, const uint8_t* source,
                                uint8_t* dest, uint8_t** ringRows, int32_t haveRow);

// ---- Row pool ---------------------------------------------------------------------------------

inline constexpr int32_t kRowBlockBytes = 64000;

// How rows of rowBytes are carved from blocks of at most 64000 bytes. A row longer than that
// gets a block of its own (rows per block 1).
struct RowBlocking {
    int32_t rowsPerBlock;
    int32_t bytesPerBlock;
    int32_t lastBlockBytes;
};

// Fills the blocking of rowCount rows and answers the number of blocks; 0 (blocking zeroed) for
// rowBytes <= 0 or rowCount <= 0.
int32_t ComputeRowBlocking(int32_t rowBytes, int32_t rowCount, RowBlocking* out);

// A row pointer table whose rows are carved consecutively from locked blocks; null for
// rowBytes <= 0, rowCount <= 0 or any failed allocation (everything is freed then).
uint8_t** AllocRowBlocks(int32_t rowBytes, int32_t rowCount);

// Frees the blocks (through the first row of each) and the table; null is ignored.
void FreeRowBlocks(uint8_t** table, int32_t rowBytes, int32_t rowCount);

struct RowPool {
    int32_t rows;       // image height
    int32_t width;
    int32_t planes;
    int32_t pad;
    int32_t rowCount;   // rows + 2 x pad
    uint8_t** table;    // rowCount padded rows, or null
    uint32_t memory;    // (rows + 2 pad) x (planes x (width + 2 pad) + 4), for bufferSpace
};

// Sets the fields and the estimate; allocates nothing.
void InitRowPool(RowPool* pool, int32_t rows, int32_t width, int32_t planes, int32_t pad);

// Allocates the table: 0, or 3 when it cannot be had. FreeRowPool frees and clears it.
[[nodiscard]] int16_t AllocRowPool(RowPool* pool);
void FreeRowPool(RowPool* pool);

// ---- Progress ---------------------------------------------------------------------------------

// done = 0, total = rows x passes.
void ComputeProgressTotal(int16_t rows, int16_t passes, int32_t* done, int32_t* total);
// done = 0, total = total (the shell's own counters).
void ResetProgress(int32_t total);
// done + 1.
void AdvanceRowProgress();
// 1 when the user aborted (the hook then sets the result to 1), else 0. Never calls the host in
// preview mode.
[[nodiscard]] int16_t ReportProgress();
// The host's abortProc (nonzero low byte = abort; 0 without one) / progressProc (none: nothing).
[[nodiscard]] int16_t TestAbort();
void UpdateProgress(int32_t done, int32_t total);
// Spread `steps` internal steps over `rows` progress rows.
void BeginProgressSteps(int32_t steps, int32_t rows);
void AdvanceProgressSteps();
// The shell's counters, for tests and the preview.
int32_t GetProgressDone();
int32_t GetProgressTotal();

}  // namespace lc::shell
