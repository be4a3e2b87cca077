// Stands in for the memory library: plain allocation, movable blocks with lock counts,
// resource strings, the scaled multiply-divides and byte swapping. Only the operations the
// program calls; our names carry the VM prefix. Sits on platform/base and
// platform/resources; knows nothing of publications.
//
//   HGLOBAL block = 0;
//   if (lc::ErrCode err = VMNewHandle(64, &block); err != lc::kNoErr) return err;
//   void* data = nullptr;
//   if (lc::ErrCode err = VMLockHandle(block, &data); err != lc::kNoErr) { ... }
//   ... use data; it stays put while the block is locked ...
//   lc::IgnoreCode(VMUnlockHandle(block), "locked above");   // data may now move
//   lc::IgnoreCode(VMDisposeHandle(block), "done");
//
// A movable block is a 32-bit id into this folder's table, never a pointer. While its lock
// count is 0 the block may move: VMSetHandleSize always moves it, and with move-on-lock
// (on by default in builds without NDEBUG) every first lock moves it too, so a pointer
// kept across an unlock reads freed memory and shows under AddressSanitizer.
// All calls may be made from any thread; the tables are guarded by one lock. The fault
// injectors are for single-threaded tests.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/FaultInjector.h"
#include "platform/base/PlatformTypes.h"

#include <cstddef>
#include <cstdint>

// ---- Plain allocation ----------------------------------------------------------------

// A new zero-filled block of `size` bytes, aligned for any fundamental type; a size of 0
// gives a distinct block with no usable bytes. Null when memory runs out or an allocation
// fault is injected (VMAllocationFaults).
void* VMAllocate(std::uint32_t size);

// As VMAllocate, but the bytes are left as they come: for a caller that writes every byte
// before it reads one. Freed with VMFree and counted as VMAllocate's blocks.
void* VMAllocateUnfilled(std::uint32_t size);

// Frees a block from VMAllocate. Null is ignored; a pointer that VMAllocate did not give
// out, or one already freed, is refused (recorded as kErrBadHandle) and nothing is freed.
void VMFree(void* block);

// The number of live blocks from VMAllocate, for leak checks in tests.
std::size_t VMGetAllocationCount();

// ---- Movable blocks ------------------------------------------------------------------
// Every call below refuses a handle that was never issued or was disposed with
// lc::kErrBadHandle (0 / -1 for the queries) and changes nothing.

// A new zero-filled movable block of `size` bytes, unlocked. On failure *out is 0:
// kErrNoMemory (16385) when memory runs out or an allocation fault is injected,
// kErrRefused when out is null.
[[nodiscard]] lc::ErrCode VMNewHandle(std::uint32_t size, HGLOBAL* out);

// Locks the block and sets *out to its bytes, valid until the matching unlock; each lock
// adds one to the lock count. kErrLockFailed (16386) for an injected lock fault
// (VMLockFaults) or a lock count at its limit, kErrRefused for a null out. On any failure
// *out is null (when out is not null) and the lock count is unchanged.
[[nodiscard]] lc::ErrCode VMLockHandle(HGLOBAL h, void** out);

// Takes one lock off the block. kErrRefused when it is not locked: the count never goes
// below 0.
[[nodiscard]] lc::ErrCode VMUnlockHandle(HGLOBAL h);

// Frees an unlocked block; its handle becomes stale. A locked block is refused with
// kErrLockFailed (16386) and stays as it was: a pointer from VMLockHandle must never
// outlive its block.
[[nodiscard]] lc::ErrCode VMDisposeHandle(HGLOBAL h);

// The block's size in bytes; 0 for a bad handle.
std::uint32_t VMGetHandleSize(HGLOBAL h);

// Resizes an unlocked block, keeping min(old, new) bytes of its contents and zero-filling
// any growth. The block always moves. kErrLockFailed (16386) while it is locked,
// kErrNoMemory (16385) when the new size cannot be had (memory or an injected allocation
// fault); on failure the block keeps its size, contents and place.
[[nodiscard]] lc::ErrCode VMSetHandleSize(HGLOBAL h, std::uint32_t size);

// The block's lock count; -1 for a bad handle.
std::int32_t VMGetLockCount(HGLOBAL h);

// The number of live movable blocks, for leak checks in tests.
std::size_t VMGetHandleCount();

// Whether the first lock of an unlocked block moves it to new memory. Answers the
// previous setting. Default: on in builds without NDEBUG, off otherwise.
bool VMSetMoveOnLock(bool on);

// Fault injectors for tests. An armed allocation fault fails VMAllocate, VMNewHandle or
// VMSetHandleSize (each asks once per call); an armed lock fault fails VMLockHandle.
lc::FaultInjector& VMAllocationFaults();
lc::FaultInjector& VMLockFaults();

// ---- Resource strings ----------------------------------------------------------------

// Copies string `id` of `group` from `module` into `buffer` in the system code page,
// NUL-terminated and truncated to maxLength - 1 bytes without splitting a character.
// Answers the length copied, 0 when the string is missing or empty, the module unknown,
// buffer null or maxLength <= 0. The resource API's ResLoadString does the work.
std::int32_t VMLoadString(HMODULE module, std::uint16_t group, std::uint32_t id, char* buffer,
                          std::int32_t maxLength);

// ---- Scaled multiply-divide ----------------------------------------------------------

// (value x factor + addend) / divisor with a 64-bit intermediate (never overflows),
// truncated toward zero, saturated to the int32 range. A divisor of 0 gives INT32_MAX for
// a positive numerator, INT32_MIN for a negative one and 0 for 0. Rounding is the caller's
// choice through the addend: (v, 1, 5, 10) is v / 10 rounded half up for v >= 0.
std::int32_t VMMulDiv(std::int32_t value, std::int32_t factor, std::int32_t addend,
                      std::int32_t divisor);

// value x factor / divisor rounded to the nearest integer, halves up (toward +infinity),
// plus addend, delivered as 16 bits: 5 / 2 gives 3, -5 / 2 gives -2, -3 / 4 gives -1.
// The sum is saturated to -32768..32767. A divisor of 0 makes the quotient saturate by the
// sign of the product (0 for a product of 0) before the addend is added. The arguments
// come in the callers' order (value, multiplier, divisor, addend), unlike VMMulDiv.
std::int16_t VMMulDivRound16(std::int32_t value, std::int32_t factor, std::int32_t divisor,
                             std::int32_t addend);

// a + b + c, the coordinate sum of page geometry: formed wide and saturated at the 16-bit
// limits (-32768..32767), never wrapped, so a limit pushed past the page space stays at its
// edge instead of jumping to the other side.
std::int16_t VMCoordSum(std::int16_t a, std::int16_t b, std::int16_t c);

// The wide form of VMMulDiv: 64-bit operands and result, a 128-bit intermediate,
// truncation toward zero, saturation to the int64 range; divisor 0 as in VMMulDiv.
std::int64_t VMMulDivWide(std::int64_t value, std::int64_t factor, std::int64_t addend,
                          std::int64_t divisor);

// ---- Byte swapping -------------------------------------------------------------------
// Data may sit at any address. A null pointer or a count of 0 does nothing.

// Exchanges the two bytes of each 16-bit unit of the byteCount bytes at data; an odd
// trailing byte is left alone.
void VMSwapWords(void* data, std::uint32_t byteCount);

// Reverses the four bytes of each 32-bit unit of the byteCount bytes at data; a trailing
// partial unit is left alone.
void VMSwapLongs(void* data, std::uint32_t byteCount);

// Converts one 16-bit word of single-bit flags from the other platform's order: the bytes
// are exchanged, then bit i becomes bit 15 - i. A field of several bits comes out with its
// bits reversed. Null does nothing.
void VMMirrorFlagWord(std::uint16_t* word);
