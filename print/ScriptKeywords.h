// The script interpreter's keyword table: 30-byte records from the resource library (type
// 301, id 401), loaded once and kept in a hash table of 251 sorted chains for the run.
//
//   if (LoadScriptKeywordTable() != lc::kNoErr) return ...;   // the resource is missing
//   SCRIPTKEYWORD record{};
//   if (FindScriptKeyword("print", &record) >= 0) use(record.code, record.value);
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

inline constexpr std::uint16_t kScriptKeywordType = 301;
inline constexpr std::uint16_t kScriptKeywordId = 401;
inline constexpr int kScriptKeywordBuckets = 251;

#pragma pack(push, 1)
struct SCRIPTKEYWORD {
    std::int16_t next;    // the next record of the same chain, -1 at its end
    std::int16_t code;
    char name[22];        // NUL-terminated
    std::int16_t value;
    std::int16_t extra;
};
static_assert(sizeof(SCRIPTKEYWORD) == 30);
#pragma pack(pop)

// The chain of a name: ((c - 1) & 31) * i summed over its bytes (i from 1), all in 8 bits,
// modulo 251.
int ScriptKeywordBucket(const char* name);

// Loads the records and builds the chains (a loaded table is replaced); kErrRefused (-1)
// when the resource is missing, cannot be loaded or holds no whole record.
[[nodiscard]] lc::ErrCode LoadScriptKeywordTable();
// The index of the record named `name`, -1 when none (or no table); with `out` the record.
int FindScriptKeyword(const char* name, SCRIPTKEYWORD* out);
void FreeScriptKeywordTable();
