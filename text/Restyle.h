// Keeping paragraph formats whole and re-styling text: every run of a paragraph carries the same
// ParaSpec and TabSpec, a paragraph's style is set through its ParaSpec key, and when a style
// changes the fields that came from the old style follow the new one while the fields set by
// hand stay.
//
//   // The paragraph at `start` takes the style with key 7 (read from the publication's
//   // style list):
//   if (lc::ErrCode err = SetParaStyleOverRange(storage, start, length, 7); ...)
//   // The style's record was edited: its text follows the new body.
//   err = RestyleRange(styles, storage, 0, count, newBody, false);
//
// A style body is the kStyleTripleSize bytes of a style record from its offset 2 (TabSpec at
// 0, ParaSpec at 164, TypeSpec at 256; store/StyleRecord.h). The style key of a ParaSpec is its 32-bit field at
// offset 6; -1 is no style.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/StyleRecord.h"
#include "text/TextSpecs.h"

#include <cstddef>
#include <cstdint>

struct StoryStorage;

// The specs inside a style body (kStyleTripleSize bytes from the record's kStyleTripleAt).
inline constexpr std::size_t kStyleBodyTabAt = kStyleTabSpecAt - kStyleTripleAt;
inline constexpr std::size_t kStyleBodyParaAt = kStyleParaSpecAt - kStyleTripleAt;
inline constexpr std::size_t kStyleBodyTypeAt = kStyleTypeSpecAt - kStyleTripleAt;
static_assert(kStyleBodyTabAt == 0 && kStyleBodyParaAt == 164 && kStyleBodyTypeAt == 256);
inline constexpr std::size_t kParaStyleKeyAt = 6;   // in a ParaSpec (lc::kStyleKeyNone: none)

// ---- Run callbacks of ForEachRunInRange (text/AttrRuns.h) ------------------------------------

// Writes the key (a const std::int32_t*) at offset 6 of a ParaSpec run.
void SetRunStyleKey(std::uint8_t* run, std::size_t size, const void* key, const void* unused1,
                    const void* unused2);
// `oldSpec` and `newSpec` are the old and the new style's records of the run's kind and size.
// Every field in which the run equals the old style takes the new style's value; every field
// set by hand stays. The TypeSpec keeps automatic leading when the run's size was set by hand
// (differs from both styles' sizes), and a single type-style bit toggled against the old
// style stays toggled against the new one. The ParaSpec run takes the new style's key.
void RestyleTypeRun(std::uint8_t* run, std::size_t size, const void* oldSpec,
                    const void* newSpec, const void* unused);
void RestyleParaRun(std::uint8_t* run, std::size_t size, const void* oldSpec,
                    const void* newSpec, const void* unused);
void RestyleTabRun(std::uint8_t* run, std::size_t size, const void* oldSpec, const void* newSpec,
                   const void* unused);
// The run takes `newSpec` (a TypeSpec) whole, keeping its length and its no-merge flag; in word
// 10 a local emphasis survives: the bits in which the old run differed from `styleBits` (a
// const std::uint16_t*) and that vary over the piece (0 in `varyBits`, a const
// std::uint16_t*) keep their difference.
void ApplyTypeRun(std::uint8_t* run, std::size_t size, const void* newSpec,
                  const void* styleBits, const void* varyBits);

// ---- Paragraph formats -----------------------------------------------------------------------

// Gives the paragraph that starts at `position` the two specs; *end the end of the changed
// characters (the position itself when the runs carry them already).
[[nodiscard]] lc::ErrCode SetParagraphSpecs(StoryStorage* storage, std::int32_t position,
                                            const lc::ParaSpec& para, const lc::TabSpec& tab,
                                            std::int32_t* end);
// SetParagraphSpecs with the specs found at `position` (GetParaSpecsAt). *end grows to the end
// given back when that is larger (and *flag is cleared then); with `copy` the specs found are
// returned in *para and *tab (which may be null without it). Positions at or past the
// character count do nothing.
[[nodiscard]] lc::ErrCode ExtendParaFormatRange(StoryStorage* storage, std::int32_t* end,
                                                std::int16_t* flag, lc::ParaSpec* para,
                                                lc::TabSpec* tab, std::int32_t position,
                                                bool copy);
// After text was inserted over [start, insertedEnd): a paragraph beginning at `start` and
// ending beyond insertedEnd + 1 takes the formats found at insertedEnd + 1; otherwise the
// paragraphs at `start` and at insertedEnd each take their own formats.
[[nodiscard]] lc::ErrCode SetParaSpecsOverRange(StoryStorage* storage, std::int32_t start,
                                                std::int32_t insertedEnd, std::int32_t* end,
                                                std::int16_t* flag, lc::ParaSpec* para,
                                                lc::TabSpec* tab);

// ---- Styles ----------------------------------------------------------------------------------

// Key -1: every ParaSpec run of the range gets key -1 and nothing else changes. Otherwise the
// range takes the style with that key from the current publication's style list
// (RestyleRange with replace off); kErrStoreNoId when no such style is listed.
[[nodiscard]] lc::ErrCode SetParaStyleOverRange(StoryStorage* storage, std::int32_t position,
                                                std::int32_t length, std::int32_t styleKey);
// Gives [position, position + length) the style body `newBody`. Pieces without a style, or
// all pieces with `replace`, take the body whole (ApplyStyleBody); the others are re-styled
// from their old style's body (RestyleRuns), keeping the fields set by hand.
[[nodiscard]] lc::ErrCode RestyleRange(HSTORELIST styles, StoryStorage* storage,
                                       std::int32_t position, std::int32_t length,
                                       const std::uint8_t* newBody, bool replace);
// The TypeSpec, ParaSpec and TabSpec runs of the range re-styled from `oldBody` to `newBody`.
[[nodiscard]] lc::ErrCode RestyleRuns(StoryStorage* storage, std::int32_t position,
                                      std::int32_t length, const std::uint8_t* oldBody,
                                      const std::uint8_t* newBody);
// ApplyStyleTypeSpec with the body's TypeSpec, then the body's TabSpec and ParaSpec over the
// range's runs.
[[nodiscard]] lc::ErrCode ApplyStyleBody(HSTORELIST styles, StoryStorage* storage,
                                         std::int32_t position, std::int32_t length,
                                         const std::uint8_t* body);
// The TypeSpec runs of the range take `typeSpec` paragraph by paragraph (ApplyTypeRun), local
// emphasis kept against the paragraph's style (read from `styles`).
[[nodiscard]] lc::ErrCode ApplyStyleTypeSpec(StoryStorage* storage, HSTORELIST styles,
                                             std::int32_t position, std::int32_t length,
                                             const std::uint8_t* typeSpec);
// The body of the style with `key` (kStyleTripleSize bytes); kErrStoreNoId when none is listed.
[[nodiscard]] lc::ErrCode ReadStyleBody(HSTORELIST styles, std::int32_t key,
                                        std::uint8_t* body);
