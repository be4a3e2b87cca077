// The character-class table: the class word of every single-byte character, filled at
// start-up from the code-page tables of the resource library (type 301, id 143). The lower
// half is common to every system; the upper half is the table of the system code page's kind.
//
//   if (ErrCode err = InitCodePageTables(); err != lc::kNoErr) ... start-up ends ...
//   if (CharClassWord(c) & kCharClassLetter) ...
//
// Until the tables are loaded every class word is 0. The bits of a class word are those of
// foundation/CharClasses.h.
#pragma once

#include "foundation/CharClasses.h"
#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>

// The resource of the code-page tables: a 16-bit count N, then N tables of 128 entries of
// 4 bytes. Table 0 holds characters 0-127, table k (1 to N-1) characters 128-255 of kind k.
//   entry offset  size  meaning
//   0             2     not read by composition
//   2             2     the class word (little-endian)
inline constexpr std::uint16_t kCodePageTablesType = 301;
inline constexpr std::uint16_t kCodePageTablesId = 143;
inline constexpr std::size_t kCodePageTableSize = 512;
inline constexpr std::size_t kCharClassEntrySize = 4;

// Code-page kinds: which table fills the upper half.
inline constexpr std::uint8_t kCodePageKindWestern = 1;    // 1252 and every code page not below
inline constexpr std::uint8_t kCodePageKindCyrillic = 2;   // 1251
inline constexpr std::uint8_t kCodePageKindCentral = 3;    // 1250
inline constexpr std::uint8_t kCodePageKindTurkish = 4;    // 1254
inline constexpr std::uint8_t kCodePageKindGreek = 5;      // 1253

// The system's code page in the high 16 bits and its language id in the low 16 bits (the
// system code page is the program's setting, lc::GetSystemCodePage). 0 when the setting is 0.
// (Named apart from lc::GetSystemCodePage, which answers the code page alone.)
std::uint32_t GetSystemCodePageWord();

// The kind of `codePage`: 1250 gives 3, 1251 2, 1253 5, 1254 4, any other (0 included) 1.
std::uint8_t CodePageKindOf(std::uint32_t codePage);

// Loads the tables resource (resource library first, then the program), selects the tables
// and frees the resource. kNoErr, or kErrRefused when neither module has the resource or it
// is damaged (SelectCodePageTables); the tables stay as they were then.
[[nodiscard]] lc::ErrCode InitCodePageTables();

// Sets the kind from the system code page (kind 1 when the resource has no table for it) and
// copies table 0 over entries 0-127 and the kind's table over entries 128-255. `size` is the
// resource's size in bytes: a resource that holds fewer than 2 tables, or is shorter than its
// count says, is refused with kErrRefused and nothing changes.
[[nodiscard]] lc::ErrCode SelectCodePageTables(const void* tables, std::size_t size);

// The kind selected (0 before any selection).
std::uint8_t GetCodePageKind();

// The class word of byte value `c` (0 before the tables are selected).
std::uint16_t CharClassWord(std::uint8_t c);

// Sets (`on`) or clears the bits `mask` of byte value `c`'s class word. Composition moves the
// break-after bit of the hyphenation marks and dashes with each paragraph.
void SetCharClassBits(std::uint8_t c, std::uint16_t mask, bool on);

// Empties the table and the kind (tests).
void ResetCodePageTables();
