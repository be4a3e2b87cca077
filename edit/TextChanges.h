// Small changes of story text that other floors make through EditServices: a hyphenation
// marker character put into a word by composition and taken out again by a paragraph change,
// the composed lines over a changed range marked for composing again, and the layout
// selection's range composed again after its formats changed.
//
//   if (lc::ErrCode err = InsertMarkerChar(storage, at, 21); err != lc::kNoErr) ...
//   err = InvalStoryRange(storage, start, length);          // on a story held open
//   err = InvalStoryRangeOf(store, storyId, start, length); // opened and closed here
//   err = RemoveMarkerChars(storage, start, length, &removed);
//   err = RecomposeSpecRange(start, length, 1);             // the layout selection's story
//
// SetTextChangeEntries puts them into an EditServices table (RegisterEditServices does).
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstdint>

struct EditServices;
struct StoryStorage;

// The hyphenation marker characters: an ordinary point, and the linguistic module's kinds 4
// and 5.
inline constexpr std::uint8_t kMarkerHyphen = 21;
inline constexpr std::uint8_t kMarkerHyphenKind4 = 22;
inline constexpr std::uint8_t kMarkerHyphenKind5 = 23;

// A marker character refused: no storage, a position outside the text, a story without
// composed text (a plain one), or a code other than the three above.
inline constexpr lc::ErrCode kErrMarkerRefused = 5507;
// RecomposeSpecRange found no text block holding the range's start.
inline constexpr lc::ErrCode kErrSpecRangeNotPlaced = 5404;

// Puts marker `code` into the story's text at `position` (0 .. the character count). Every run
// list takes the character into the run before it (ExtendRunForInsert and the marker-run
// rules of InsertStoryText: an object anchored at the character before stays there), so the
// marker carries the format of the letter it follows. On a failure the text and every run
// list read as before and the failure's code is answered. The block list and the line runs
// are left to the composition that asked for the marker: it counts the character into the
// line it is making. On success the selection ends of the layout view beyond the position move
// on by one (EditServices::adjustSelectionForEdit).
[[nodiscard]] lc::ErrCode InsertMarkerChar(StoryStorage* storage, std::int32_t position,
                                           std::uint8_t code);

// Marks for composing again what the characters [position, position + length) touch: the
// range is first widened back to the start of the word holding `position`
// (FindWordStartBefore); from the line run holding its start every line run gets
// kLineRunChanged until the runs reach the range's end, every block entry from the one
// holding the start kBlockEntryRecompose until the blocks reach it, and the story
// kStoryNeedsCompose (written back when the storage closes). Nothing, and kNoErr, for a story
// without composed text or with an empty block list, and when the start lies beyond the
// composed text. kErrRefused for a null storage or a negative position or length;
// kErrStoreBadArgument for a position beyond the text.
[[nodiscard]] lc::ErrCode InvalStoryRange(StoryStorage* storage, std::int32_t position,
                                          std::int32_t length);

// InvalStoryRange on story `storyId` of `store`, opened writable for it and closed again (the
// stories list named by the current publication's context when `store` is the current
// publication's, else by the store's state record). The first failure is answered.
[[nodiscard]] lc::ErrCode InvalStoryRangeOf(HSTORE store, std::int32_t storyId,
                                            std::int32_t start, std::int32_t length);

// Deletes every marker character (the three above) among the `count` characters from
// `position`, each from the text and every run list and from the composed runs of a composed
// story; the selection ends of the layout view beyond a deleted character move back by one.
// *removed their number. When any went and the story is open in a story window, the window's
// text is read again. kErrRefused for a null storage or out-argument or a negative range;
// kErrStoreBadArgument for a range beyond the text; a store failure ends the walk with what
// was deleted so far counted.
[[nodiscard]] lc::ErrCode RemoveMarkerChars(StoryStorage* storage, std::int32_t position,
                                            std::int32_t count, std::int32_t* removed);

// The layout selection's story composed again from `start` after the formats of
// [start, start + length) changed: with `locate` the text block holding the start becomes the
// edited block first (kErrSpecRangeNotPlaced when no block holds it); without it the
// selection's ends are located again afterwards. The code of opening the story (kErrRefused
// without a selection story), of marking or of composing.
[[nodiscard]] lc::ErrCode RecomposeSpecRange(std::int32_t start, std::int32_t length,
                                             std::int16_t locate);

// Sets table->insertMarkerChar, invalOpenStoryRange, invalStoryRange, removeMarkerChars and
// recomposeSpecRange to the functions above.
void SetTextChangeEntries(EditServices* table);
