// An object put into story text as an in-line graphic: one character 17 whose inline-object
// run carries a copy of the object's record and its transform, composed in the line like a
// character.
//
//   if (lc::ErrCode err = InsertInlineGraphic(seg, &ctx, story, caret, typeSpec, nullptr,
//                                             nullptr);
//       err != lc::kNoErr) ...;
#pragma once

#include "platform/base/ErrCode.h"
#include "store/PubContext.h"
#include "store/Segment.h"

#include <cstdint>

struct StoryStorage;

// The largest width and height of an in-line graphic, in page units; a larger one is refused
// with alert 8703 and this code.
inline constexpr std::int32_t kMaxInlineExtent = 30240;
inline constexpr lc::ErrCode kErrInlineTooLarge = 6005;
inline constexpr std::int16_t kInlineTooLargeAlert = 8703;
// Whether an in-line graphic of `width` by `height` page units fits in text (neither above
// kMaxInlineExtent): the edit services' inlineExtentFits.
[[nodiscard]] bool InlineExtentFits(std::int32_t width, std::int32_t height);
// Objects that cannot live in text: none, text blocks, groups and kinds past 15, and deleted
// objects.
inline constexpr lc::ErrCode kErrNotInlineKind = -1;

// Inserts `object` (a page object record of `ctx`'s publication) as an in-line graphic at
// `position` of the open writable `story`, with the character formatting `typeSpec` (38
// bytes; the character's run is kept apart and its leading automatic) and the paragraph and
// tab records as InsertStoryText takes them. The copy is shown, not selected, held from
// framing, on the layer of the story's block that holds the position (else the current
// layer); its line distance is held to its height (a third of it when unset). The text
// insertion's codes; nothing is inserted on failure.
[[nodiscard]] lc::ErrCode InsertInlineGraphic(const SEGMENT& object, const PUBCONTEXT* ctx,
                                              StoryStorage* story, std::int32_t position,
                                              const std::uint8_t* typeSpec,
                                              const std::uint8_t* paraSpec,
                                              const std::uint8_t* tabSpec);
