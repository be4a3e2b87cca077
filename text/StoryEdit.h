// Editing a story's text: inserting characters with their formatting, deleting a range and
// copying a range (text, formatting and anchored objects) into another story of the same or
// another publication. Every operation keeps the character stream and the seven run lists of
// the story in step: after it, every run list's lengths add up to the character count.
//
//   StoryStorage* story = ...;                                  // open writable
//   lc::ErrCode err = InsertStoryText(story, -2, n, text, &typeSpec, nullptr, nullptr,
//                                     nullptr, nullptr, nullptr, nullptr);   // appended
//   err = DeleteStoryText(story, 10, 4);
//   err = CopyStoryText(source, target, 0, StoryCharCount(source), -2);
//
// A record pointer of null means "the new text joins the run before it"; for the inline-object
// and link-marker records null means "no object" and "no marker". The block list and the line
// runs of composed text are not touched here: GrowRunsForInsert and ShrinkRunsForDelete
// (below) keep them in step where the text is composed.
#pragma once

#include "foundation/CharClasses.h"
#include "platform/base/ErrCode.h"
#include "store/PubContext.h"
#include "text/Story.h"

#include <cstdint>

// The most characters one insertion takes, and the longest piece of a copy.
inline constexpr std::uint32_t kMaxInsertCount = 0xFFFF;
// A composed-run operation on a plain story (one without block list and line runs).
inline constexpr lc::ErrCode kErrPlainStory = 5501;

// The run records at one position of a story, as GetRunSpecsAt answers them: a copy of each
// list's element (its word 0 the run's own length). A marker record filled with 0xFF bytes
// means that no object or marker ends inside the piece.
struct StoryRunRecords {
    std::uint8_t typeSpec[38];
    std::uint8_t paraSpec[92];
    std::uint8_t tabSpec[164];
    std::uint8_t inlineObject[294];
    std::uint8_t linkMarker[28];
    std::uint8_t rangeAttr[64];
    std::uint8_t charFeature[34];
};
static_assert(sizeof(StoryRunRecords::typeSpec) == kStorySlotSizes[kSlotTypeSpecs] &&
              sizeof(StoryRunRecords::paraSpec) == kStorySlotSizes[kSlotParaSpecs] &&
              sizeof(StoryRunRecords::tabSpec) == kStorySlotSizes[kSlotTabSpecs] &&
              sizeof(StoryRunRecords::inlineObject) == kStorySlotSizes[kSlotInlineObjects] &&
              sizeof(StoryRunRecords::linkMarker) == kStorySlotSizes[kSlotLinkMarkers] &&
              sizeof(StoryRunRecords::rangeAttr) == kStorySlotSizes[kSlotRangeAttrs] &&
              sizeof(StoryRunRecords::charFeature) == kStorySlotSizes[kSlotCharFeatures]);

// Whether the inline-object / link-marker record of `records` names an object or marker.
bool HasInlineObject(const StoryRunRecords& records);
bool HasLinkMarker(const StoryRunRecords& records);

// Inserts `count` characters (`text`, in the publication's code page) at `position` (-2: at
// the end) and gives them runs in every run list, in this order: TypeSpec, ParaSpec, TabSpec,
// character features (ExtendRunForInsert), range attributes (InsertRangeAttrRun), inline
// objects and link markers (InsertMarkerRun with a record, ExtendMarkerRun without). A record
// of an inline object anchors the object at the last new character (it gets a new object key),
// and a link-marker record a marker there.
// When a step fails the steps done are undone in reverse order and the characters removed
// again, so that the text and every run list read as before; an object passed in stays the
// caller's. The failed step's code is answered. count 0 does nothing; a position outside the
// text is refused (kErrStoreBadArgument), null storage or text with kErrRefused.
[[nodiscard]] lc::ErrCode InsertStoryText(StoryStorage* storage, std::int32_t position,
                                          std::uint16_t count, const char* text,
                                          const std::uint8_t* typeSpec,
                                          const std::uint8_t* paraSpec,
                                          const std::uint8_t* tabSpec,
                                          const std::uint8_t* inlineObject,
                                          const std::uint8_t* linkMarker,
                                          const std::uint8_t* rangeAttr,
                                          const std::uint8_t* charFeature);
// InsertStoryText without range-attribute and character-feature records.
[[nodiscard]] lc::ErrCode InsertTextWithRuns(StoryStorage* storage, std::int32_t position,
                                             std::uint16_t count, const char* text,
                                             const std::uint8_t* typeSpec,
                                             const std::uint8_t* paraSpec,
                                             const std::uint8_t* tabSpec,
                                             const std::uint8_t* inlineObject,
                                             const std::uint8_t* linkMarker);

// Deletes `count` characters at `position` from the character stream and from every run list
// (an inline object whose character goes is freed); stops at the first error. A range outside
// the text is refused (kErrStoreBadArgument).
[[nodiscard]] lc::ErrCode DeleteStoryText(StoryStorage* storage, std::int32_t position,
                                          std::uint32_t count);

// The run records at `position` and, in *pieceLength, the length of the piece from there that
// one set of records describes: at most `limit`, never past the end of a run that goes on past
// the position, and ending with the character of an inline object or link marker that ends
// within it (a link marker wins; the object record then reads as none). A range-attribute run
// with a feature is given only to a piece that starts at its start and takes it whole; a piece
// of part of it gets zeros. The storage's run caches are used and moved.
[[nodiscard]] lc::ErrCode GetRunSpecsAt(StoryStorage* storage, std::int32_t position,
                                        std::uint32_t limit, StoryRunRecords* records,
                                        std::uint32_t* pieceLength);

// Copies [start, start + length) of `source` into `target` at `targetPosition` (-2: at the
// end), in pieces that GetRunSpecsAt gives (at most kMaxInsertCount characters each), with
// every run record and anchored object: an object's dependent data is copied into the
// target's publication (CopyInlineObjectData). On failure what was inserted so far is
// deleted again. A null target or source answers kErrRefused; a range outside the source, or
// a position outside the target, kErrStoreBadArgument; copying a story into itself at a point
// strictly inside the range copied is refused the same way.
[[nodiscard]] lc::ErrCode CopyStoryText(StoryStorage* source, StoryStorage* target,
                                        std::int32_t start, std::int32_t length,
                                        std::int32_t targetPosition);

// ---- Composed text ---------------------------------------------------------------------------
// A composed story (one with a block list and line runs) keeps, besides its run lists, the
// number of its characters in each text block and in each line run. After text changed inside
// composed text these two keep those counts in step and mark what changed for composition:
// the block entries touched get kBlockEntryRecompose, the line runs touched kLineRunChanged,
// and the story kStoryNeedsCompose (in the storage's flags, written back at close). Both
// answer kErrPlainStory for a story without block list or line runs, and kErrCursorBadBlock
// (TextCursor.h) for one whose block list is empty.

// After `count` characters were inserted at `position`: the lines from the start of the word
// before the position are marked (MarkLinesFromWordStart) and the block and line run holding
// the position grow by `count`. A block never holds more than kMaxBlockChars: a full block
// passes what is left on to the first line of the next block entry. With no next entry the
// characters left over stay outside the blocks (text no block holds, as composition leaves
// overset text) and the block list's own status is answered.
[[nodiscard]] lc::ErrCode GrowRunsForInsert(StoryStorage* storage, std::int32_t position,
                                            std::uint32_t count);
// For `count` characters at `position` that are deleted (before or after the deletion): the
// block entries from the one holding the position lose them, as do the line runs from the one
// holding it; a line run left with no characters is flagged kLineRunEmpty. Line runs that hold
// no characters already (anchored objects above a line) are passed over untouched.
[[nodiscard]] lc::ErrCode ShrinkRunsForDelete(StoryStorage* storage, std::int32_t position,
                                              std::uint32_t count);

// What UpdateStoryTextBlocks does to each text block of the story.
inline constexpr std::int16_t kBlocksForgetInlineList = 1;
inline constexpr std::int16_t kBlocksDelete = 2;

// For every entry of the story's block list, the story's text block that names it (by story
// id and entry id), found in the object list of the entry's page (a master's with the entry's
// kBlockEntryOnMaster bit; the pasteboard's for kPasteboardPageId), or of the page beside it
// in its list, which may keep the objects of their spread:
//   kBlocksForgetInlineList: the block no longer names an inline-object list (-1 at its byte
//     46), nor does the frame content it stands for, for the text of a frame;
//   kBlocksDelete: the block is removed from its page's object list; for the text of a frame
//     the frame's content record goes too (DeleteFrameContentRec) and the frame is redrawn.
// The block list itself is not changed, and a block that is not found is passed over. When a
// block lies on the current publication's page (or its spread, or the pasteboard) while that
// page is open, the page is left first (SavePageRecord: the tool's action ends, which closes
// the selection's story; so the storage must not be that one) and entered again at the end,
// also after a failure. A plain story has no blocks: nothing. kErrRefused for a null storage
// or another mode; kErrServiceMissing, nothing changed, without the tools table; the first
// store code otherwise (the blocks before it are done).
[[nodiscard]] lc::ErrCode UpdateStoryTextBlocks(StoryStorage* storage, std::int16_t mode);

struct TextCursor;
// Marks for composition the lines that the word before `position` runs over: from the start
// of that word (FindWordStartBefore) up to the position, every line run is flagged changed and
// every block entry marked; nothing when the word starts at the position. The cursor (on the
// story's composed text) is moved: the caller seeks it again.
[[nodiscard]] lc::ErrCode MarkLinesFromWordStart(TextCursor* cursor, std::int32_t position);

// Flags of the character-class table (ComposeServices::charClassFlags) that the walk back to a
// word's start reads: a character the walk steps over (kClassWordRun without kClassWordStop),
// and one that, where the walk stops, is a clean break and is not recomposed with the word.
inline constexpr std::uint16_t kClassCleanBreak = kCharClassLineEnd;
inline constexpr std::uint16_t kClassWordRun = kCharClassBreakAfter;
inline constexpr std::uint16_t kClassWordStop = kCharClassHyphen;

// In the character stream `chars`, the start of the word that ends at `position`: the walk
// goes back from the character before the position over the characters of kClassWordRun (and
// not kClassWordStop); the word starts after the character where it stopped, or at that
// character when it is no clean break. 0 at position 0 and when the walk reaches the start.
// Nothing of the stream's lock changes. kErrStoreBadArgument for a position past the end;
// kErrServiceMissing while the composition table is not registered.
[[nodiscard]] lc::ErrCode FindWordStartBefore(HSTORELIST chars, std::int32_t position,
                                              std::int32_t* start);

// Gives the inline object `targetSeg` (a copy of `sourceSeg`, a SEGMENT of 258 bytes) its own
// copies, in the target publication, of what the source object names: the wrap list, a
// polygon's point list, the stored transform, a graphic's data lists and image record. What
// cannot be copied yet is dropped from the copy (its reference cleared) so that the two
// objects never share it. On failure what was copied is released again.
[[nodiscard]] lc::ErrCode CopyInlineObjectData(const PUBCONTEXT* sourceCtx,
                                               const std::uint8_t* sourceSeg,
                                               const PUBCONTEXT* targetCtx,
                                               std::uint8_t* targetSeg);
