// Stands in for the system kernel's global memory blocks: GlobalAlloc, GlobalLock,
// GlobalUnlock, GlobalFree, GlobalSize and GlobalReAlloc, for the filter libraries. Sits on
// platform/base.
//
// Every block is an HGLOBAL, a 32-bit id into this folder's table, never a pointer; GMEM_FIXED
// blocks are handles too (lock them for their bytes). Blocks are always zero-filled, with or
// without GMEM_ZEROINIT. A locked block stays put; a block moves only in GlobalReAlloc.
// All calls may be made from any thread; one lock guards the table. The fault injectors are
// for single-threaded tests.
#pragma once

#include "platform/base/FaultInjector.h"
#include "platform/base/PlatformTypes.h"

#include <cstddef>

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// A new zero-filled block of dwBytes bytes (0 bytes is a block with no usable bytes), unlocked;
// 0 when memory runs out, dwBytes exceeds 0x7FFFFFFF, or an allocation fault is injected.
HGLOBAL GlobalAlloc(UINT uFlags, std::size_t dwBytes);

// Adds one lock and answers the block's bytes; null for a stale handle, a lock count at its
// limit or an injected lock fault (the count is unchanged then).
void* GlobalLock(HGLOBAL hMem);

// Takes one lock off; answers TRUE while the block is still locked, FALSE when the count reached
// 0, was already 0, or the handle is stale.
BOOL GlobalUnlock(HGLOBAL hMem);

// Frees an unlocked block and answers 0; a locked block or a stale handle is refused and the
// handle answered (nothing is freed). The handle is stale afterwards.
HGLOBAL GlobalFree(HGLOBAL hMem);

// The block's size in bytes; 0 for a stale handle.
std::size_t GlobalSize(HGLOBAL hMem);

// Resizes an unlocked block, keeping min(old, new) bytes and zero-filling growth, and answers
// the same handle; 0 for a locked block, a stale handle, a size over 0x7FFFFFFF or no memory
// (the block keeps its size and contents then).
HGLOBAL GlobalReAlloc(HGLOBAL hMem, std::size_t dwBytes, UINT uFlags);

namespace lc::win {

// The number of live global blocks, for leak checks in tests.
std::size_t GlobalBlockCount();
// An armed allocation fault fails GlobalAlloc or GlobalReAlloc; a lock fault fails GlobalLock.
lc::FaultInjector& GlobalAllocFaults();
lc::FaultInjector& GlobalLockFaults();

}  // namespace lc::win
