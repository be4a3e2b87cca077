// Formatting a range of a story's text: the walker that splits one run list at both ends of a
// range and changes every run inside, the masks that tell which fields are the same over a
// range, the range readers and writers, and the readers and writers of the formats of the
// current selection (story editor or layout view, typing attributes, publication defaults).
//
//   lc::TypeSpec spec, mask;
//   if (lc::ErrCode err = GetRangeTypeSpec(story, start, end, &spec, &mask); ...)
//   spec.size = 240;                      // 24 pt
//   lc::SetUniformMask(mask);             // ... or only the fields to apply:
//   std::memset(&mask, 0, sizeof mask);
//   mask.size = 0xFFFF;
//   err = SetRangeTypeSpec(story, start, end, spec, mask);
//
// Masks have the layout of their spec (text/TextSpecs.h). A range walk leaves runs split; the
// callers that want equal neighbours merged say so (MergeListRunsAround). The paragraph mode
// bits of a ParaSpec are read and written with GetParaModeBits / SetParaModeBits
// (text/TextSpecs.h).
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "text/RunLists.h"
#include "text/TextSpecs.h"

#include <cstddef>
#include <cstdint>

struct StoryStorage;

// ---- Runs over a range -----------------------------------------------------------------------

// An operation on one run of `size` bytes, with the three values given to the walk.
using RunOperation = void (*)(std::uint8_t* run, std::size_t size, const void* a,
                              const void* b, const void* c);

// Splits the list's runs at `start` and at start + length and calls `operation` for every run
// of the range, marking each run's block changed. Runs are not merged afterwards. Negative
// starts or lengths are refused (kErrStoreBadArgument).
[[nodiscard]] lc::ErrCode ForEachRunInRange(HSTORELIST list, RunCache* cache, std::int32_t start,
                                            std::int32_t length, RunOperation operation,
                                            const void* a, const void* b, const void* c);
// Copies `source` (a record of the run's size) from byte 2 over the run; the run keeps its
// length.
void CopyRunAttrs(std::uint8_t* run, std::size_t size, const void* source, const void* unused1,
                  const void* unused2);
// For every 16-bit word after the first: run = (source AND mask) OR (run AND NOT mask).
void MergeMaskedWords(std::uint8_t* run, std::size_t size, const void* source, const void* mask,
                      const void* unused);
// ForEachRunInRange with CopyRunAttrs / MergeMaskedWords. `source` and `mask` hold a record of
// the list's element size.
[[nodiscard]] lc::ErrCode SetRunsInRange(HSTORELIST list, RunCache* cache, std::int32_t start,
                                         std::int32_t length, const std::uint8_t* source);
[[nodiscard]] lc::ErrCode MaskRunsInRange(HSTORELIST list, RunCache* cache, std::int32_t start,
                                          std::int32_t length, const std::uint8_t* source,
                                          const std::uint8_t* mask);

// ---- Masks of a range ------------------------------------------------------------------------

// The mask of [start, start + length) of the list, `maskSize` bytes (the list's element size;
// kErrStoreBadArgument for another): word 0 is 0, and a bit is one only where every run of
// the range agrees with the first. An empty range is the run before `start`: all ones.
[[nodiscard]] lc::ErrCode GetRunsVaryMask(HSTORELIST list, RunCache* cache, std::int32_t start,
                                          std::int32_t length, std::uint8_t* mask,
                                          std::size_t maskSize);
// Turns partly set fields into fields that vary (all zeros); bit flags stay bit by bit, and a
// two-bit setting is the same only when both of its bits are.
void NormalizeTypeSpecMask(lc::TypeSpec& mask);
void NormalizeParaSpecMask(lc::ParaSpec& mask);
void NormalizeTabSpecMask(lc::TabSpec& mask);
// GetRunsVaryMask over the story's TypeSpec, ParaSpec or TabSpec runs, normalised.
[[nodiscard]] lc::ErrCode GetTypeSpecMask(StoryStorage* storage, std::int32_t start,
                                          std::int32_t length, lc::TypeSpec* mask);
[[nodiscard]] lc::ErrCode GetParaSpecMask(StoryStorage* storage, std::int32_t start,
                                          std::int32_t length, lc::ParaSpec* mask);
[[nodiscard]] lc::ErrCode GetTabSpecMask(StoryStorage* storage, std::int32_t start,
                                         std::int32_t length, lc::TabSpec* mask);

// The language (ParaSpec byte 5) shared by every paragraph run of [start, start + length), or
// -1 when they differ; the bits 0x30 of ParaSpec byte 2 likewise, or 0xFF.
[[nodiscard]] lc::ErrCode CommonParaLanguage(StoryStorage* storage, std::int32_t start,
                                             std::int32_t length, std::int16_t* language);
[[nodiscard]] lc::ErrCode CommonParaBits30(StoryStorage* storage, std::int32_t start,
                                           std::int32_t length, std::int16_t* bits);

// ---- Range readers and writers ---------------------------------------------------------------

// The format record of the run at `start` and the mask over [start, end). An empty range
// gives the story editor's typing attributes and an all-ones mask. kErrRefused for a null
// storage, an out pointer null or end before start.
[[nodiscard]] lc::ErrCode GetRangeTypeSpec(StoryStorage* storage, std::int32_t start,
                                           std::int32_t end, lc::TypeSpec* spec,
                                           lc::TypeSpec* mask);
[[nodiscard]] lc::ErrCode GetRangeParaSpec(StoryStorage* storage, std::int32_t start,
                                           std::int32_t end, lc::ParaSpec* spec,
                                           lc::ParaSpec* mask);
[[nodiscard]] lc::ErrCode GetRangeTabSpec(StoryStorage* storage, std::int32_t start,
                                          std::int32_t end, lc::TabSpec* spec, lc::TabSpec* mask);
// Writes the masked fields of `spec` over the TypeSpec runs of [start, end), merges equal
// neighbours and has the changed text composed again. An empty range of a story with text
// changes nothing; in an empty story it formats the story's one run.
[[nodiscard]] lc::ErrCode SetRangeTypeSpec(StoryStorage* storage, std::int32_t start,
                                           std::int32_t end, const lc::TypeSpec& spec,
                                           const lc::TypeSpec& mask);
// Writes the masked fields over the ParaSpec runs of [start, end). When the write changes the
// language (byte 5) or the marker setting (byte 2, bits 0x30) of the range -- the field is
// applied by the mask and differs from the range's common value -- the marker characters
// 21-23 are removed from the range first and *shortened (may be null) is their number.
[[nodiscard]] lc::ErrCode SetRangeParaSpec(StoryStorage* storage, std::int32_t start,
                                           std::int32_t end, const lc::ParaSpec& spec,
                                           const lc::ParaSpec& mask, std::int32_t* shortened);

// ---- The formats of the selection ------------------------------------------------------------

// Where a selection reader or writer takes its formats from. Any other value: the publication
// defaults (kSpecSourceDefaultsOnly, 1, writes them without marking the store modified).
inline constexpr std::int16_t kSpecSourceDefaultsOnly = 1;
inline constexpr std::int16_t kSpecSourceTextSelection = 3;   // its typing attributes
inline constexpr std::int16_t kSpecSourceTyping = 4;          // the typing attributes
inline constexpr std::int16_t kSpecSourceTextRange = 5;       // the selected text

// No text selection for a source kind that needs one.
inline constexpr lc::ErrCode kErrNoTextSelection = 5505;

// The character-feature record (the story's last run list, 34 bytes): words read and written
// by the selection readers.
inline constexpr std::size_t kCharFeatureSize = 34;

// Readers: the story editor's selection when a story editor is in front (any error of that
// path answers kErrRefused), else the layout half below.
[[nodiscard]] lc::ErrCode GetSelTypeSpec(std::int16_t kind, lc::TypeSpec* spec,
                                         lc::TypeSpec* mask);
[[nodiscard]] lc::ErrCode GetSelParaSpec(std::int16_t kind, lc::ParaSpec* spec,
                                         lc::ParaSpec* mask);
[[nodiscard]] lc::ErrCode GetSelTabSpec(std::int16_t kind, lc::TabSpec* spec, lc::TabSpec* mask);
// The layout halves. Kind 3: the typing attributes, all ones (kErrNoTextSelection without a
// text selection); for the TypeSpec with the control palette shown, the kerning of the run
// before the selection start (0 at position 0). Kind 4: the typing attributes, all ones.
// Kind 5 (kErrNoTextSelection without one): the TypeSpec of the run at the range start, the
// typing ParaSpec and TabSpec, each with the mask over the range. Other kinds: the
// publication defaults, all ones.
[[nodiscard]] lc::ErrCode GetLayoutTypeSpec(std::int16_t kind, lc::TypeSpec* spec,
                                            lc::TypeSpec* mask);
[[nodiscard]] lc::ErrCode GetLayoutParaSpec(std::int16_t kind, lc::ParaSpec* spec,
                                            lc::ParaSpec* mask);
[[nodiscard]] lc::ErrCode GetLayoutTabSpec(std::int16_t kind, lc::TabSpec* spec,
                                           lc::TabSpec* mask);

// Writers. With `compose` the changed text is composed at once (layout view) or the open story
// windows are told of the new format (story editor).
[[nodiscard]] lc::ErrCode SetSelTypeSpec(std::int16_t kind, const lc::TypeSpec& spec,
                                         const lc::TypeSpec& mask, std::int16_t compose);
[[nodiscard]] lc::ErrCode SetSelParaSpec(std::int16_t kind, const lc::ParaSpec& spec,
                                         const lc::ParaSpec& mask, std::int16_t compose);
[[nodiscard]] lc::ErrCode SetLayoutTypeSpec(std::int16_t kind, const lc::TypeSpec& spec,
                                            const lc::TypeSpec& mask, std::int16_t compose);
[[nodiscard]] lc::ErrCode SetLayoutParaSpec(std::int16_t kind, const lc::ParaSpec& spec,
                                            const lc::ParaSpec& mask, std::int16_t compose);
// The whole TabSpec over the layout selection's paragraphs (and the typing attributes) for
// kinds 3 and 5, the typing attributes for kind 4, the publication defaults otherwise.
[[nodiscard]] lc::ErrCode SetLayoutTabSpec(std::int16_t kind, const lc::TabSpec& spec);

// The character features of the selection (kCharFeatureSize bytes each; the mask all ones).
// The result starts as zeros with 100 in the words at 14 and 16. Kind 3 keeps that (opening
// the selection's story when the control palette is shown); kind 5 reads the run at the
// selection start (an unset run reads 3, 3, 100, 100 in the words 10-16); other kinds take
// the four feature words of the layout's selection summary.
[[nodiscard]] lc::ErrCode GetSelCharFeatures(std::int16_t kind, std::uint8_t* record,
                                             std::uint8_t* mask);
// Kinds 3 and 5: the masked words of `record` (with `clear`, the empty record: zeros, 100 at
// 14 and 16) over the selected text's character-feature runs; kind 4 only restarts the
// caret; other kinds change nothing.
[[nodiscard]] lc::ErrCode SetSelCharFeatures(std::int16_t kind, const std::uint8_t* record,
                                             const std::uint8_t* mask, std::int16_t compose,
                                             std::int16_t clear);
// Sets (setFlag 1) or adjusts by the kerning command the kerning of the selection; an
// insertion point in the story editor kerns the character before it.
[[nodiscard]] lc::ErrCode SetSelKerning(std::int16_t commandId, std::int16_t setFlag,
                                        std::int16_t kerning);

