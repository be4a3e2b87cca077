// The toolbox allocator: blocks for toolbox objects and the toolbox's own bookkeeping.
//
// Every block comes from the memory library's allocator, so its fault injector
// (VMAllocationFaults) reaches every allocation the toolbox makes.
#pragma once

#include <cstdint>

namespace lc::toolbox {

// A zero-filled block of byteCount bytes (0 bytes gives a distinct block with no usable
// bytes), aligned for any fundamental type; null when memory is short. Free it with Free.
[[nodiscard]] void* Allocate(std::uint32_t byteCount);

// Frees a block from Allocate. Null is accepted and does nothing.
void Free(void* block);

}  // namespace lc::toolbox
