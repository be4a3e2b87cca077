// The filter manager's own text filters and its reading of a file's kind from its content.
//
// A plain text file is read in one of three encodings: UTF-8 (with or without a byte-order
// mark), code page 949 or ASCII. Its characters are handed on in the system code page
// (platform/base/CodePage.h); line ends (CR LF, CR or LF) end paragraphs. A byte sequence the
// encoding does not define, and a character the system code page lacks, becomes "?": the rest
// of the file is read all the same.
//
//   const TextEncoding encoding = GuessTextEncoding(bytes);
//   std::vector<TextPiece> pieces;
//   DecodePlainText(bytes, encoding, lc::GetSystemCodePage(), &pieces);
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lc::filtermgr {

// The kind of a file as attribute 0x7F05 gives it: one bit per data kind of the built-in
// handlers, or kKindUnknown.
inline constexpr std::uint32_t kKindText = 0x10000;
inline constexpr std::uint32_t kKindMetafile = 0x20000;
inline constexpr std::uint32_t kKindImage = 0x40000;
inline constexpr std::uint32_t kKindEps = 0x80000;
inline constexpr std::uint32_t kKindHtml = 0xFFFF0000;
inline constexpr std::uint32_t kKindUnknown = 0xFFFF0000;

enum class TextEncoding : std::uint8_t { Ascii, Utf8, Cp949 };

// The kind of a file whose first bytes are `head` (the whole file when it is short): the
// picture and metafile signatures, EPS, then text (no NUL byte and few control characters);
// anything else kKindUnknown.
[[nodiscard]] std::uint32_t KindOfContent(std::string_view head);

// Which of the three encodings a text reads best in: ASCII when every byte is below 0x80,
// UTF-8 when it is well-formed UTF-8 or holds at least as many UTF-8 sequences as bytes
// that fit none, else code page 949.
[[nodiscard]] TextEncoding GuessTextEncoding(std::string_view bytes);

// One piece of decoded text: characters in the target code page, then a paragraph end when
// `paragraphEnd` is set.
struct TextPiece {
    std::string text;
    bool paragraphEnd = false;
};

// Decodes `bytes` in `encoding` into pieces of at most kMaxPieceBytes bytes each in code page
// `codePage` (a double-byte character never split). kErrRefused for an unknown code page.
inline constexpr std::size_t kMaxPieceBytes = 1022;
[[nodiscard]] lc::ErrCode DecodePlainText(std::string_view bytes, TextEncoding encoding,
                                          std::uint32_t codePage, std::vector<TextPiece>* out);

// Encodes text of code page `codePage` (paragraph marks, character 13, as line ends "\n")
// into `encoding` (code page 949 and ASCII take "?" for what they lack).
[[nodiscard]] lc::ErrCode EncodePlainText(std::string_view text, std::uint32_t codePage,
                                          TextEncoding encoding, std::string* out);

}  // namespace lc::filtermgr
