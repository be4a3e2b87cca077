// Paragraphs and words of a story's text, and the byte kinds of its double-byte characters.
//
//   std::int32_t next = 0;
//   if (lc::ErrCode err = FindParaBoundary(story, position, 1, &next); err != lc::kNoErr) ...
//   std::int16_t boundary = 0;
//   err = IsWordBoundary(story, position, &boundary);
//   if (GetDbcsByteKind(story, position) == lc::kByteTrail) ...   // ends a double-byte char
//
// A paragraph runs up to and including its mark (character 13); the text after the last mark
// is the last paragraph.
//
// The byte kinds are served from one program-wide cache of the text around the position asked
// about, for one story at a time. It holds a copy of the characters, so whoever changes a
// story's text (the editors, the opening of a selection's story) calls ResetDbcsCache.
#pragma once

#include "foundation/CharClasses.h"
#include "platform/base/ErrCode.h"
#include "text/TextSpecs.h"

#include <cstdint>

struct StoryStorage;

// The paragraph mark, and the marker character of index and hypertext markers.
inline constexpr std::uint8_t kParagraphMark = 13;
inline constexpr std::uint8_t kMarkerChar = 18;

// The classes of the character-class table (ComposeServices::charClassFlags) read here: a
// character that belongs to a word (a letter, digit or hyphen), and one that always ends a
// word (a space: the word space, the paragraph mark, the line break).
inline constexpr std::uint16_t kClassWordChar =
    kCharClassLetter | kCharClassDigit | kCharClassHyphen;
inline constexpr std::uint16_t kClassEndsWord = kCharClassSpaceNoWidth;

// *flag 1 at position 0, at or past the end of the text and after a paragraph mark, else 0.
// kErrRefused for a null storage; a store error of the read is answered.
[[nodiscard]] lc::ErrCode IsParagraphStart(StoryStorage* storage, std::int32_t position,
                                           std::int16_t* flag);
// forward 1: the start of the next paragraph (after the first mark at or after `position`),
// or the character count when no mark follows. forward 0: the start of the paragraph that
// holds the character before `position` (after the last mark before position - 1), or 0.
// kErrRefused for a null storage or out pointer; store errors of the walk are answered.
[[nodiscard]] lc::ErrCode FindParaBoundary(StoryStorage* storage, std::int32_t position,
                                           std::int16_t forward, std::int32_t* out);
// [*start, *start + *length) widened to whole paragraphs: the end moves on to the end of its
// paragraph unless it starts one and the range is not empty, the start back to the start of
// its paragraph; both are first kept inside the text. kErrRefused for a null argument.
[[nodiscard]] lc::ErrCode ExpandToParagraphs(StoryStorage* storage, std::int32_t* start,
                                             std::int32_t* length);
// The paragraph and tab formats that apply at `position`: those of the runs at the position
// when it starts a paragraph, else those of the character before it. Either out may be null.
// The run caches of the storage are used; no element stays locked.
[[nodiscard]] lc::ErrCode GetParaSpecsAt(StoryStorage* storage, std::int32_t position,
                                         lc::ParaSpec* para, lc::TabSpec* tab);
// *flag 1 when a word may start at `position`: at 0, after a complete double-byte character,
// after a character that ends words, or before a single-byte word character that follows a
// character that is neither; 0 inside a double-byte character, after a word character or a
// marker character. The classes come from the composition table (kErrServiceMissing while it
// is not registered).
[[nodiscard]] lc::ErrCode IsWordBoundary(StoryStorage* storage, std::int32_t position,
                                         std::int16_t* flag);

// The kind of the byte at `position` of the story's text: lc::kByteTrail, lc::kByteLead or
// lc::kByteSingle. Positions at or past the end, a story set in a single-byte font (no text
// is read then), a null storage and a failed read answer lc::kByteSingle.
std::int16_t GetDbcsByteKind(StoryStorage* storage, std::int32_t position);
// Forgets the cached characters and the story they belong to.
void ResetDbcsCache();
// The font number and the script (0: a single-byte font) of the TypeSpec run the cache was
// last built in; 0 and 0 after a reset.
std::int16_t GetDbcsCacheFont();
std::int16_t GetDbcsCacheCodePage();
