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

// The working record the range-attribute commands and dialogs 118-121 exchange: the run to
// write, what the range holds, and how the dialog ended.
#pragma pack(push, 1)
struct RangeAttrSpec {
    RangeAttrRun run;            //   0  the values (runLength 1 once applied)
    std::uint8_t typeSpec[38];   //  64  the TypeSpec of the range's first character
    std::int16_t distinct;       // 102  annotation values met in the range: 1 uniform, 2+ mixed
    std::uint8_t ended;          // 104  1: the dialog ended with OK
    std::uint8_t warn;           // 105  1: warn before the dialog
    char chars[40];              // 106  the range's own characters (NUL-padded)
    std::int32_t start;          // 146
    std::int32_t end;            // 150
};
#pragma pack(pop)
static_assert(sizeof(RangeAttrSpec) == 154 && offsetof(RangeAttrSpec, distinct) == 102 &&
              offsetof(RangeAttrSpec, chars) == 106 && offsetof(RangeAttrSpec, end) == 150);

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

// The story's range-attribute list, made when it has none: one kind 0 run per 65535
// characters, its id written into the story's record at once. On failure no list is left and
// the record is as it was.
[[nodiscard]] lc::ErrCode EnsureRangeAttrList(StoryStorage* storage);
// The first run of [start, end) into spec->run and the number of distinct annotations there
// (kind, text and the fields after it) into spec->distinct; a story without the list answers
// a zero run, one value. spec->start and spec->end take the range.
[[nodiscard]] lc::ErrCode GatherRangeAttrs(StoryStorage* storage, std::int32_t start,
                                           std::int32_t end, RangeAttrSpec* spec);
// Writes spec->run over [spec->start, spec->end), the list made when the story has none:
//  - kind 1 with no text on a uniform range removes the range's annotations;
//  - a mixed range (distinct > 1) keeps each run of that kind with its own text and gives it
//    the other fields; runs of other kinds stay;
//  - otherwise a kind other than 1 first clears the kind 1 and 3 runs there, then the range
//    becomes one run of the record (at most 65535 characters: kErrStoreBadArgument).
[[nodiscard]] lc::ErrCode ApplyRangeAttrs(StoryStorage* storage, const RangeAttrSpec& spec);
