// The job's stack of save levels in the printer and its printer-memory budget.
//
//   InitSaveLevels(250000, 8, false);                 // at job start
//   std::uint32_t id = 0;
//   if (OpenSaveLevel(&id, kSaveKindObjects) == lc::kNoErr) {   // "/$0 bmt^65"
//       ChargeVM(4000);
//       lc::ErrCode err = CloseSaveLevel(id);                    // "$0 tsi^65"
//   }
//   UnwindSaveLevels();                               // at job end
//
// A job of depth d holds at most d - 1 levels at once: one place stays for the save that
// encloses the job where it is placed or wrapped (an EPS file, depth 5, holds at most 4).
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

inline constexpr lc::ErrCode kErrSaveLevel = static_cast<lc::ErrCode>(0xFFF6);
inline constexpr std::uint32_t kSaveKindFont = 0;
inline constexpr std::uint32_t kSaveKindPage = 100;
inline constexpr std::uint32_t kSaveKindObjects = 666;
inline constexpr std::uint32_t kSaveKindPlugin = 777;
// A level that freeing memory never gives up (like a page's).
inline constexpr std::uint32_t kSaveKindKept = 555;
inline constexpr std::uint8_t kSaveDepthEps = 5;
inline constexpr std::uint8_t kSaveDepthJob = 8;

// The free memory is the printer memory less a reserve (145,000 bytes in file mode 4, else
// 125,000), never below 75,000 bytes.
void InitSaveLevels(std::uint32_t printerMemory, std::uint8_t depth, bool fileMode4);
// The page counter levels record when they open (the job's pages begun).
void SetSaveLevelPage(std::uint16_t page);
// kErrSaveLevel when the stack is full; writes "/$<index> bmt^65".
[[nodiscard]] lc::ErrCode OpenSaveLevel(std::uint32_t* id, std::uint32_t kind);
// Closes the level and every level inside it, their memory back to the budget; writes
// "$<index> seni^65" for a page level, else "$<index> tsi^65". kErrSaveLevel for no such level.
[[nodiscard]] lc::ErrCode CloseSaveLevel(std::uint32_t id);
[[nodiscard]] lc::ErrCode CloseSaveLevelOfKind(std::uint32_t kind);
// Pops every level without writing (the job's end).
void UnwindSaveLevels();

std::uint32_t GetFreeVM();
bool HasFreeVM(std::uint32_t bytes);
// Charges bytes to the innermost level (the free memory drops, at most to 0).
void ChargeVM(std::uint32_t bytes);
std::int16_t LevelsLeft();
std::int16_t GetSaveDepth();          // levels open now
bool SaveLevelExists(std::uint32_t id);
std::int16_t FindSaveLevel(std::uint32_t id);            // index, -1 when none
std::int16_t FindSaveLevelOfKind(std::uint32_t kind);    // innermost index, -1 when none
// The level at stack index `index` (0 outermost): its id, kind and the memory charged to it;
// 0 for an index not on the stack.
std::uint32_t SaveLevelIdAt(std::int16_t index);
std::uint32_t SaveLevelKindAt(std::int16_t index);
std::uint32_t SaveLevelUsedAt(std::int16_t index);
