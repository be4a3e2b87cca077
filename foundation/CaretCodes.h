// Caret codes: the special characters of story text written as "^" and a letter in dialogs,
// the find and change texts, index entries and scripts, and read back. The letters come
// from the code tables of resource type 301 (110 the encoder; 111, 112, 113 the decoders).
//
//   char shown[256];
//   if (lc::EncodeCaretCodes(storyText, shown, sizeof shown) == lc::kNoErr) { ... "^t" ... }
//   char typed[256];
//   lc::ErrCode err = lc::DecodeCaretCodesFind(findText, typed, sizeof typed);
//
// Texts are NUL-terminated bytes of the system code page; a double-byte character is always
// copied whole, never split at the end of the destination and never read as a code.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

namespace lc {

// Resource type and ids of the code tables, 256 bytes each.
inline constexpr std::uint16_t kCaretCodeResType = 301;
inline constexpr std::uint16_t kCaretEncodeTable = 110;
inline constexpr std::uint16_t kCaretDecodeTable = 111;        // dialog and change texts
inline constexpr std::uint16_t kCaretDecodeIndexTable = 112;   // index entries
inline constexpr std::uint16_t kCaretDecodeFindTable = 113;    // find texts

// Writes `source` into `destination` (`size` bytes, NUL-terminated) with every byte that
// has a letter in table 110 as "^" and the letter. A code is written only when both of its
// bytes fit. kErrRefused for a null text or a size of 0 or no memory; the error of
// LoadResData when the table is missing or shorter than 256 bytes. On any error the
// destination is untouched.
[[nodiscard]] ErrCode EncodeCaretCodes(const char* source, char* destination, std::int32_t size);

// Reads the codes of `source` into `destination` (`size` bytes, NUL-terminated): "^" and a
// byte d becomes table[d]; a "^" that ends the source ends the text. DecodeCaretCodes reads
// with table 111, DecodeCaretCodesIndex with 112, DecodeCaretCodesFind with 113. kErrRefused
// for a null text or a size of 0; the error of LoadResData when the table is missing or
// shorter than 256 bytes, the destination then unwritten.
[[nodiscard]] ErrCode DecodeCaretCodes(const char* source, char* destination, std::int32_t size);
[[nodiscard]] ErrCode DecodeCaretCodesIndex(const char* source, char* destination,
                                            std::int32_t size);
[[nodiscard]] ErrCode DecodeCaretCodesFind(const char* source, char* destination,
                                           std::int32_t size);

}  // namespace lc
