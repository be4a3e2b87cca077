// The filter manager's tagged-text filter: a file that keeps every token of a text import or
// export (code, value and payload), so that a story leaves and comes back with its formatting.
// The syntax is written down in TAGGED-TEXT.md beside this file.
//
//   std::vector<TaggedToken> tokens;
//   if (IsTaggedText(bytes) && ParseTaggedText(bytes, codePage, &tokens) == lc::kNoErr) ...
//   std::string file;
//   WriteTaggedText(tokens, &file);
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lc::filtermgr {

// The first line of every tagged-text file.
inline constexpr std::string_view kTaggedSignature = "<LCTAGS 1>";

// One token as the file keeps it. A text token (61) keeps its characters as the payload and
// value = their count + 1.
struct TaggedToken {
    std::uint16_t code = 0;
    std::int32_t value = 0;
    std::string payload;
    bool hasValue = false;   // a code token (no value) is written as <code>
};

// Whether `bytes` begins with the signature.
[[nodiscard]] bool IsTaggedText(std::string_view bytes);

// Reads a tagged-text file into its tokens; text is cut into text tokens of at most 1,022
// bytes without cutting a double-byte character of `codePage`. A tag the syntax does not
// allow (unclosed, a payload whose hex digits do not match its length, a number out of range)
// refuses the whole file (kErrRefused) and *out is left empty.
[[nodiscard]] lc::ErrCode ParseTaggedText(std::string_view bytes, std::uint32_t codePage,
                                          std::vector<TaggedToken>* out);

// Writes the tokens as a tagged-text file (signature first).
void WriteTaggedText(const std::vector<TaggedToken>& tokens, std::string* out);

}  // namespace lc::filtermgr
