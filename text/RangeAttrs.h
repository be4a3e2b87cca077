// Range attributes: the fourth run list of a story (slot kSlotRangeAttrs), each run giving a
// span of characters an annotation of one of four kinds. Kinds 1 and 3 lie over a range of
// text; kinds 2 and 4 are one marker character (20) that stands for the run's text.
//
//   err = DeleteRangeAttrRuns(storage, 10, 4);   // the text goes: its annotations with it
//   RangeAttrRun run{};
//   err = ReadRangeAttrRun(storage, at, &run);
//   const std::uint16_t n = RangeAttrTextLength(run);   // never past the 40-byte field
#pragma once

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>

struct StoryStorage;

inline constexpr std::int16_t kRangeAttrNone = 0;
inline constexpr std::int16_t kRangeAttrOverText = 1;   // an annotation over a range
inline constexpr std::int16_t kRangeAttrMarker = 2;     // a marker for its text
inline constexpr std::int16_t kRangeAttrMark = 3;       // a mark character over a range
inline constexpr std::int16_t kRangeAttrMarker4 = 4;
inline constexpr std::uint8_t kRangeAttrMarkerChar = 20;
inline constexpr std::size_t kRangeAttrTextSize = 40;

#pragma pack(push, 1)
struct RangeAttrRun {
    std::uint16_t runLength;     //  0
    std::int16_t kind;           //  2
    std::uint16_t textLength;    //  4  bytes of text (stored; read through RangeAttrTextLength)
    char text[kRangeAttrTextSize];   //  6
    std::int16_t offset;         // 46
    std::uint16_t reserved48;    // 48
    std::uint16_t flags;         // 50
    std::int16_t font;           // 52
    std::int16_t color;          // 54
    std::int16_t size;           // 56
    std::int16_t setWidth;       // 58
    std::uint16_t styleBits;     // 60
    std::uint16_t reserved62;    // 62
};
#pragma pack(pop)
static_assert(sizeof(RangeAttrRun) == 64);

// The run's text length, at most the text field's 40 bytes whatever the stored word says.
[[nodiscard]] std::uint16_t RangeAttrTextLength(const RangeAttrRun& run);
// Whether the run's kind is a marker that stands for its text (2, 4).
[[nodiscard]] bool IsRangeAttrMarker(const RangeAttrRun& run);

// The run holding the character at `position`. kErrRefused for a null storage or a story
// without the list; the store's code otherwise.
[[nodiscard]] lc::ErrCode ReadRangeAttrRun(StoryStorage* storage, std::int32_t position,
                                           RangeAttrRun* out);
// The characters [position, position + count) go from the range-attribute runs: every kind 1
// and kind 3 run they touch loses its annotation (kind 0, its length kept), the runs shrink,
// and equal neighbours merge. A story without the list does nothing.
[[nodiscard]] lc::ErrCode DeleteRangeAttrRuns(StoryStorage* storage, std::int32_t position,
                                              std::uint32_t count);
// The kind 1 and kind 3 annotations of [start, end) removed (runs split at the ends, then
// merged).
[[nodiscard]] lc::ErrCode ClearRangeAnnotations(StoryStorage* storage, std::int32_t start,
                                                std::int32_t end);
