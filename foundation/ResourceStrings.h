// The program's resource lookups: strings, numbers and data tables, asked of the resource
// library of the interface language first and of the program's own module second, so that
// the library can override or add to what the program carries.
//
//   char text[256];
//   if (lc::GetResString(0, 10003, text, sizeof text) == 0) { ... use a built-in default ... }
//   std::uint32_t handle = 0;
//   const void* table = nullptr;
//   if (lc::LoadResData(301, 109, &handle, &table) == lc::kNoErr) {
//       ... read the table ...
//       lc::IgnoreCode(lc::FreeResData(handle), "always succeeds");
//   }
//
// Nothing here reports to the user; callers decide what a missing resource means.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>
#include <string>

namespace lc {

// The result of LoadNamedResData when neither module has the resource or it cannot be
// loaded and locked.
inline constexpr ErrCode kErrNamedResData = 100;

// Sets the two modules every lookup asks: the resource library (0 while none is loaded)
// and the program's own module (0 while it has none). The modules stay the caller's; the
// lookups only borrow them.
void SetResourceModules(HMODULE library, HMODULE program);
HMODULE GetResourceLibrary();
HMODULE GetProgramModule();

// Copies string `id` of `group` into `buffer` in the system code page, NUL-terminated and
// truncated to maxLength-1 bytes on a character boundary, from the resource library or,
// when it lacks the string or none is loaded, from the program. Answers the length, 0 when
// neither module has the string (or for a null buffer or maxLength <= 0).
std::int32_t GetResString(std::uint16_t group, std::uint32_t id, char* buffer,
                          std::int32_t maxLength);
// String `id` of group 0 as GetResString finds it (at most 511 bytes); empty when neither
// module has it.
[[nodiscard]] std::string ResText(std::uint32_t id);

// Reads string `id` of `group` as a signed 16-bit decimal number: leading white space, an
// optional sign and at least one digit; what follows the digits is ignored. Only the first
// 7 bytes of the string are read. *out is 0 unless the result is kNoErr. Answers kErrRefused
// (0xFFFF) for a missing or empty string, one that does not start with a number, or a
// number outside -32768..32767.
[[nodiscard]] ErrCode GetResNumber(std::uint16_t group, std::uint32_t id, std::int16_t* out);

// Finds, loads and locks binary resource (type, id) in the resource library and, on any
// failure there, in the program. On success answers kNoErr, *handle is the resource handle
// for FreeResData and *data points at the bytes until then. On failure in both answers
// kErrRefused (0xFFFF) with *handle 0 and *data null; a resource that loaded but would not
// lock is freed first. A null out-parameter is refused with kErrRefused and nothing loaded.
//
// The resource handle is a 32-bit id: callers keep all 32 bits, not a 16-bit word.
[[nodiscard]] ErrCode LoadResData(std::uint16_t type, std::uint16_t id, std::uint32_t* handle,
                                  const void** data);

// Frees a handle from LoadResData or LoadNamedResData. Always answers kNoErr; a stale or
// null handle frees nothing.
[[nodiscard]] ErrCode FreeResData(std::uint32_t handle);

// The size in bytes of (type, id) in the resource library when it has the resource, else
// in the program; 0 when neither has it.
DWORD GetResDataSize(std::uint16_t type, std::uint16_t id);

// As LoadResData for the resource named `name` (exact, case-sensitive), except that every
// failure, a null name or out-parameter included, is kErrNamedResData (100). The program's module is tried only when the library
// answered 100.
[[nodiscard]] ErrCode LoadNamedResData(std::uint16_t type, const char* name,
                                       std::uint32_t* handle, const void** data);

// As GetResDataSize for the resource named `name`; 0 for a null name.
DWORD GetNamedResDataSize(std::uint16_t type, const char* name);

}  // namespace lc
