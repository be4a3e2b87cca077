// Additions: shared libraries of the program's own interface, loaded by their full path and
// asked for their entries by name. Knows nothing of what an Addition does; the code that
// calls an entry owns its interface.
//
//   std::uint32_t addition = 0;
//   if (LCLoadAddition("/opt/lc/pickers/Huebox.add", &addition) == lc::kNoErr) {
//       auto* entry = reinterpret_cast<Proc>(LCAdditionEntry(addition, "GetLibraryInfo2"));
//       ...
//       LCUnloadAddition(addition);
//   }
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

// The path names no file the loader takes (not absolute, empty, missing, not a library).
inline constexpr lc::ErrCode kErrAdditionLoad = 7218;

// The Addition at `path` (an absolute path) loaded; *addition its handle (a nonzero id).
// Loading the same file twice answers the same handle and counts one use more.
[[nodiscard]] lc::ErrCode LCLoadAddition(const char* path, std::uint32_t* addition);
// The entry of that name, or null (a stale handle, a name the Addition lacks).
[[nodiscard]] void* LCAdditionEntry(std::uint32_t addition, const char* name);
// One use less; the last unloads it. A stale handle changes nothing.
void LCUnloadAddition(std::uint32_t addition);
