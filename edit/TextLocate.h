// Where the ends of the text selection stand on the composed lines of the current page: the
// text block and line that hold an end's position, the caret x inside that line (read from
// the line's image), the line's top and bottom, and the edge class against the block.
//
//   if (lc::ErrCode err = LocateTextSelection(); err != lc::kNoErr) ...
//   StartCaret();                       // at the located anchor
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"

#include <algorithm>
#include <cstdint>

struct BlockEntry;
struct LineRecord;
struct StoryStorage;
struct TextCursor;
struct TextSelEnd;

// A page coordinate kept within -32767..32767.
[[nodiscard]] inline std::int16_t ClampPageUnit(std::int32_t v)
{
    return static_cast<std::int16_t>(std::clamp(v, -32767, 32767));
}

// The page rectangle of the line piece `line` at the cursor's line in a block at `blockRect`.
[[nodiscard]] ShortRect LinePieceRect(const ShortRect& blockRect, const TextCursor& cursor,
                                      const LineRecord& line);

// A position outside the text or the line being located.
inline constexpr lc::ErrCode kErrPositionOutside = 5507;

// The characters of [from, from + bytes) of the story, a double-byte one counting once (the
// line image counts characters so); and the byte offset from `from` of character `chars`, not
// beyond `bytes`.
[[nodiscard]] std::int32_t CharsInText(StoryStorage* story, std::int32_t from, std::int32_t bytes);
[[nodiscard]] std::int32_t OffsetOfChar(StoryStorage* story, std::int32_t from,
                                        std::int32_t bytes, std::int32_t chars);

// Locates `end` at its position of `story`: its block index and block id (-1 when no text
// block of the current page shows that block), caret x, line top and bottom, edge class. A
// block without lines for the position (a new block, the end of the text after a paragraph
// mark) places the caret as a new block's first line would be. kErrPositionOutside for a
// position beyond the text; the store's codes.
// `nextLine` says where a position on a line boundary shows: 1 at the start of the line
// after it, 0 at the end of the line before it, -1 as an insertion point does there (below
// after a space or break, above inside a word: IsCaretBreakAt).
[[nodiscard]] lc::ErrCode LocateSelEnd(StoryStorage* story, TextSelEnd* end,
                                       std::int16_t nextLine = -1);
// *flag 1 when the line may break at `position` between the characters around it (and at the
// text's ends): after a space unless another follows, after a word's character unless a word's
// character or a space follows, at a forced line end, between double-byte characters.
[[nodiscard]] lc::ErrCode IsCaretBreakAt(StoryStorage* story, std::int32_t position,
                                         std::int16_t* flag);

// The end's block not on the current page: the view cannot show the end.
inline constexpr lc::ErrCode kErrEndNotOnPage = 5421;

// Scrolls the publication window's view so that the caret of `end` shows, taking in as much
// of its text block as the view holds: nothing while redraw is deferred, without a view, or
// when the caret shows already. kErrEndNotOnPage when the end lies in no text block of the
// current page.
[[nodiscard]] lc::ErrCode ScrollSelEndIntoView(const TextSelEnd& end);

// The class word of single-byte character `c` (foundation/CharClasses.h) as composition
// classes it; without composition's table only the space and the paragraph mark have one.
[[nodiscard]] std::uint16_t TextCharClass(std::uint8_t c);

// One character on (forward) or back from `position`, within the text: a double-byte
// character and a link marker with the character it stands before are stepped over whole.
[[nodiscard]] std::uint32_t StepOneChar(StoryStorage* story, std::uint32_t position,
                                        bool forward);
// *flag 1 when a sentence starts at `position`: at a paragraph start or a paragraph mark, or
// after a word that ends with a sentence-ending mark and the spaces after it (a double-byte
// full stop or exclamation mark needs no space). The word mover's and the store's codes.
[[nodiscard]] lc::ErrCode IsSentenceEnd(StoryStorage* story, std::int32_t position,
                                        std::int16_t* flag);
// The next (forward 1) or previous sentence start from `position`: word moves until one
// (IsSentenceEnd); the text's ends stop it.
[[nodiscard]] lc::ErrCode MoveToSentence(StoryStorage* story, std::int32_t position,
                                         std::int16_t forward, std::int32_t* out);

// Locates the anchor, the active end and the extension anchor of the open selection story;
// TextGoalX follows the active end. kErrRefused without an open story.
[[nodiscard]] lc::ErrCode LocateTextSelection();

// The block entry holding `position` (position < the sum of the counts so far, or the text's
// end in the last block) and its id in the block list; *entryId -1 when no block holds it.
[[nodiscard]] lc::ErrCode FindBlockEntryOfPos(StoryStorage* story, std::int32_t position,
                                              BlockEntry* entry, std::int32_t* entryId);

// The page of the text block that holds `position` of `story`: *pageId the block entry's page
// id and *master whether it lies on a master page. -4 for a story never composed, -3 when no
// block holds the position, -6 when the story's layer on that page is hidden (unless the
// publication shows the text of hidden layers). The store's codes.
[[nodiscard]] lc::ErrCode FindBlockPageOfPos(StoryStorage* story, std::int32_t position,
                                             std::int32_t* pageId, bool* master);
// The same as a page number: the page's number, or kFirstMasterPageNumber plus the master's
// index; the special ids give 0x7FF2-0x7FF5 (the shown page, in an in-line graphic, not placed,
// on a hidden layer: store/Predicates.h's PageIdToIndex). -1 for an id no page list holds.
[[nodiscard]] lc::ErrCode FindPageOfTextPos(StoryStorage* story, std::int32_t position,
                                            std::int16_t* page, bool* master);

struct EditServices;
// Puts the page of a text position into the edit table.
void SetTextLocateEntries(EditServices* table);
