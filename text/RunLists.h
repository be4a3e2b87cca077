// The run lists of a story: finding the run at a position, splitting runs, merging neighbours
// and lengthening or shortening runs when characters come and go.
//
// A run is a fixed-size record whose first 16-bit word is its length in characters; a list's
// lengths add up to the story's character count. Positions are 32-bit character offsets
// from the start of the story; a run covers [start, start + length). No operation makes a
// run longer than kMaxRunLength.
//
//   RunCache& cache = storage->caches[kCacheTypeSpec];
//   std::int32_t index = 0, offset = 0;
//   if (lc::ErrCode err = FindRunAt(list, &cache, position, &index, &offset, nullptr); ...)
//   err = ExtendRunForInsert(list, &cache, position, &spec, count);   // new characters' run
//   err = ShrinkListRuns(storage, list, &cache, position, count);     // characters removed
//
// Every operation leaves no element of the list locked unless it says otherwise, and answers
// 0 or the store's code; a list without runs is damaged (kErrStoreDamaged). A cache may be
// null (the walk starts at run 0); a cache naming a run the list no longer has is reset.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstdint>

struct SEGMENT;
struct StoryStorage;

inline constexpr std::uint32_t kMaxRunLength = 0xFFFF;

// Record types of the run lists with rules of their own.
inline constexpr std::uint8_t kTypeSpecRunType = 28;
inline constexpr std::uint8_t kInlineObjectRunType = 18;
inline constexpr std::uint8_t kLinkMarkerRunType = 33;
inline constexpr std::uint8_t kRangeAttrRunType = 50;

// TypeSpec runs, byte 15: a run never extended or merged; a bit carried to inserted text.
inline constexpr std::uint8_t kTypeRunFrozen = 0x01;
inline constexpr std::uint8_t kTypeRunCarried = 0x10;
inline constexpr std::size_t kTypeRunFlagsAt = 15;
// Marker runs, byte 2: 1 when an object or marker is anchored at the run's last character.
inline constexpr std::size_t kMarkerPresentAt = 2;
// Range-attribute runs, word 2: the feature (0 none; only 0 and 3 runs merge).
inline constexpr std::size_t kRangeFeatureAt = 2;
inline constexpr std::size_t kRangeAttrRunSize = 64;

// Where a run starts: {run index, position of its first character}. {0, 0} always holds.
struct RunCache {
    std::int32_t index = 0;
    std::int32_t start = 0;
};

// A range's runs: the first and last run and the range's offsets in them.
struct RunSpan {
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::int32_t startOffset = 0;
    std::int32_t endOffset = 0;
};

// True for the inline-object and link-marker lists.
bool IsMarkerRunType(std::uint8_t recordType);

// The run holding the character at `position`: a position on a boundary belongs to the later
// run, empty runs are stepped over; at or past the end of the text, the last run with
// offset = position - its start. *run (may be null) gets the run, left locked; the caller
// releases it (FSReleaseElement) before the list changes. The cache names the run found.
// kErrRefused (0xFFFF) when a backward walk from the cache passes the first run.
[[nodiscard]] lc::ErrCode FindRunAt(HSTORELIST list, RunCache* cache, std::int32_t position,
                                    std::int32_t* index, std::int32_t* offset,
                                    std::uint8_t** run);
// The run holding the character before `position`, its offset counted to `position` (so it
// may equal the run's length); run 0 at offset 0 for position 0.
[[nodiscard]] lc::ErrCode FindRunBefore(HSTORELIST list, RunCache* cache, std::int32_t position,
                                        std::int32_t* index, std::int32_t* offset,
                                        std::uint8_t** run);
// The runs of [start, start + length).
[[nodiscard]] lc::ErrCode FindRunSpan(HSTORELIST list, RunCache* cache, std::int32_t start,
                                      std::int32_t length, RunSpan* span);

// Splits run `index` at `offset` (0 <= offset <= its length; kErrStoreBadArgument otherwise):
// a copy of length `offset` goes before it, the run keeps the rest. In the marker lists the
// copy has nothing anchored, so an object stays with the second part, and a link marker's key
// stays with its run (the copy gets a new one). On failure the list is as it was.
[[nodiscard]] lc::ErrCode SplitRun(HSTORELIST list, std::int32_t index, std::int32_t offset);
// Splits the run holding `position` there unless the position is at the run's start or end.
[[nodiscard]] lc::ErrCode SplitRunAtPos(HSTORELIST list, RunCache* cache, std::int32_t position);

// 1 when `a` and `b` are equal from byte 2 to `size`, else 0.
std::int16_t SameSpecBody(const std::uint8_t* a, const std::uint8_t* b, std::size_t size);

// Merges run `index` with the next one when the list's rules allow it and the lengths add up
// to at most kMaxRunLength: 1 merged, 0 not. A store error answers 0 and stays in the list's
// status (FSIterStatus).
//   - An empty run goes (the next one when it is empty, else this one).
//   - Two runs with text merge when their bodies are the same (SameSpecBody), except TypeSpec
//     runs either of which is frozen and range-attribute runs with a feature other than 0 or 3.
//   - Marker lists: a run with text merges into the next one only when nothing is anchored in
//     it; an empty next run goes. A merged run of length 0 has nothing anchored.
std::int16_t MergeRunWithNext(HSTORELIST list, std::int32_t index);
// Merges, from run `from` while below run `to`, every run that can be merged with the next.
[[nodiscard]] lc::ErrCode RemoveEmptyRuns(HSTORELIST list, RunCache* cache, std::int32_t from,
                                          std::int32_t to);
// RemoveEmptyRuns over the runs of [position, position + length) widened by one run on each
// side. A list of 0 does nothing.
[[nodiscard]] lc::ErrCode MergeListRunsAround(HSTORELIST list, RunCache* cache,
                                              std::int32_t position, std::int32_t length);
// MergeListRunsAround for the TypeSpec, ParaSpec, TabSpec, range-attribute, inline-object and
// link-marker lists of the story, in that order.
[[nodiscard]] lc::ErrCode MergeRunsAroundRange(StoryStorage* storage, std::int32_t position,
                                               std::int32_t length);

// Gives `count` new characters at `position` a run with `spec` (the list's element size; null:
// the run before the position, so the text joins it). The run before is extended when its
// body is the same, it is not frozen and the lengths fit; at its end the run after is tried
// the same way; otherwise a run of its own is made at the position. For the TypeSpec,
// ParaSpec, TabSpec and character-feature lists. count 0 does nothing; a count above
// kMaxRunLength is refused (kErrStoreBadArgument).
[[nodiscard]] lc::ErrCode ExtendRunForInsert(HSTORELIST list, RunCache* cache,
                                             std::int32_t position, const std::uint8_t* spec,
                                             std::uint32_t count);
// The same for the story's range-attribute list (record null: no feature): an insertion inside
// a run with a feature breaks the feature.
[[nodiscard]] lc::ErrCode InsertRangeAttrRun(StoryStorage* storage, std::int32_t position,
                                             const std::uint8_t* record, std::uint32_t count);
// Lengthens the marker run at the position for text that anchors nothing; an anchored object
// at a run's end stays at its character (the text goes into a new run after it).
[[nodiscard]] lc::ErrCode ExtendMarkerRun(HSTORELIST list, RunCache* cache,
                                          std::int32_t position, std::uint32_t count);
// Records `record` (an inline-object run of 294 bytes or a link-marker run, type 18 or 33) for
// `count` new characters at `position`, the last of which anchors it. The story's list is made
// when it has none (covering the characters that were there before). An inline object gets a
// new object key.
[[nodiscard]] lc::ErrCode InsertMarkerRun(StoryStorage* storage, RunCache* cache,
                                          std::int32_t position, const std::uint8_t* record,
                                          std::uint8_t recordType, std::uint32_t count);
// Removes `count` characters at `position` from the list's runs; an anchored inline object
// whose character goes is freed. A list of 0 does nothing.
[[nodiscard]] lc::ErrCode ShrinkListRuns(StoryStorage* storage, HSTORELIST list, RunCache* cache,
                                         std::int32_t position, std::uint32_t count);
// Appends zeroed runs covering `total` characters (each at most kMaxRunLength), at least one.
[[nodiscard]] lc::ErrCode FillNewRunList(HSTORELIST list, std::uint32_t total);

// The sum of the list's run lengths into *total; kErrStoreDamaged for a list without runs or
// whose elements are too short for a length.
[[nodiscard]] lc::ErrCode SumRunLengths(HSTORELIST list, std::uint32_t* total);

// Before an inline object goes: the colours a placed graphic (kinds 2 and 11) names lose a use
// and the colours palette is drawn again. Other kinds name no colours.
void ReleaseInlineGraphicColors(SEGMENT* seg);
