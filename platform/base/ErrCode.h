// Error codes shared by every platform folder: 16-bit, 0 = success, returned and never thrown.
#pragma once

#include <cstdint>

namespace lc {

using ErrCode = std::int16_t;

inline constexpr ErrCode kNoErr = 0;
// The generic refusal of an operation: 0xFFFF as a 16-bit word.
inline constexpr ErrCode kErrRefused = -1;
// Global memory could not be allocated / could not be locked.
inline constexpr ErrCode kErrNoMemory = 16385;
inline constexpr ErrCode kErrLockFailed = 16386;
// A handle that was never issued, was freed, or belongs to another table.
inline constexpr ErrCode kErrBadHandle = -2;

// The place of a call, filled in by a default argument at the caller. (std::source_location
// would do, but the clang we build the fuzz targets with lacks the builtin it needs.)
struct SourcePlace {
    const char* file;
    std::uint32_t line;
    static constexpr SourcePlace Here(const char* file = __builtin_FILE(),
                                      std::uint32_t line = __builtin_LINE())
    {
        return {file, line};
    }
};

// Every failure a platform folder reports passes here: one breakpoint for all of them.
// Records the code and the place of the most recent failure (see LastFailure) and
// returns the code unchanged, so callers write `return Fail(kErrNoMemory);`.
ErrCode Fail(ErrCode code, SourcePlace where = SourcePlace::Here());

struct FailureRecord {
    ErrCode code = kNoErr;
    const char* file = "";
    std::uint32_t line = 0;
};
// The most recent failure passed to Fail in this process.
FailureRecord LastFailure();

// Marks a code that is ignored on purpose; `why` documents the reason at the call site.
inline void IgnoreCode(ErrCode, const char* /*why*/) {}

}  // namespace lc
