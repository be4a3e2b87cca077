// The sizes of the three formatting records of text -- TypeSpec (characters), ParaSpec
// (paragraphs), TabSpec (tab stops) -- as stores keep them, in the extended record set and in
// the plain one (which lacks the trailing CJK fields of the first two). The store lays them
// out inside the publication state record and style records and lists them in its record
// catalogue; text/TextSpecs.h defines the records themselves and asserts them against these.
#pragma once

#include <cstddef>

inline constexpr std::size_t kTypeSpecSize = 38;
inline constexpr std::size_t kPlainTypeSpecSize = 30;
inline constexpr std::size_t kParaSpecSize = 92;
inline constexpr std::size_t kPlainParaSpecSize = 80;
inline constexpr std::size_t kTabSpecSize = 164;
inline constexpr std::size_t kPlainTabSpecSize = 164;
