// Selecting, deselecting and deleting the page objects of the current page.
//
// The selection is no list: it is bits in each object's record (selected 0x0400, handles drawn
// 0x0800, a member selected through its group, a frame's content marked with its frame) plus
// two bits of the current page record (the page has a selection; it holds an object inside a
// frame). Deleting is soft: objects are marked deleted (0x1000) so that the one-level undo can
// bring them back, and purged when the undo record becomes final; a delete that touches a
// continued story's text block, a frame's text or an inline graphic is made final at once,
// with a checkpoint of the publication standing in for its undo.
//
//   DeleteSelectedSegments(&toolState);     // Edit > Clear: Undo shows 10218
//   RunUndoHooks(&toolState);               // the objects come back; Undo shows 10219
//   CommitUndo(nullptr);                    // ... or they are purged for good
//
// Everything acts on the current publication's current page; the tool word is the one of
// tools/ToolState.h and the operations act only in the tool states each names.
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Segment.h"

#include <cstdint>
#include <vector>

// The record's 0x2000 is kSegCounterpart: deleting only deselects an object carrying it.
// Second flag word: a selected member while it is deleted.
inline constexpr std::uint16_t kSeg2DeletedMember = 0x0200;
// The event-flag bit of a Shift held at the mouse-down, and of a double-click.
inline constexpr std::uint16_t kClickShift = 0x0020;
inline constexpr std::uint16_t kClickDouble = 0x0002;

// Plug-in events: an object deleted, restored or purged (GroupSelectionEvent data, store/
// Groups.h, with these codes); a click, marquee or select-all selected something; a selected
// object is about to be deselected.
inline constexpr std::int32_t kEventObjectDeleted = 88;
inline constexpr std::int16_t kDeletedCode = 1;
inline constexpr std::int16_t kRestoredCode = 2;
inline constexpr std::int16_t kPurgedCode = 3;
inline constexpr std::int32_t kEventSelected = 89;
inline constexpr std::int32_t kEventBeforeDeselect = 90;

// Selects the object `seg` (element of `list`; the caller marks its block changed): selected
// bit, handles drawn when they were not, the page's selection bits, a frame's content marked
// with it. A counterpart record and a text block inside a frame are left alone.
void SelectSegment(SEGMENT* seg, HSTORELIST list);
// Deselects one object: event 90 when it was selected, its handles erased, its selection bits
// cleared, a frame's content unmarked. A counterpart record is left alone. An empty text block
// (its entry holds no characters and no line runs) of a story of several blocks goes: its
// entry leaves the story's block list, a hyperlink on it is deleted, and the record becomes a
// deleted record of kind 0; *removedEnd (when given) is set to true when that entry was the
// first or the last of its story, whose thread marks then want RefreshTextBlockThreadMarks.
// A store failure leaves the block as it was. A frame whose text is such a block (with
// emptiedFrames given) loses the block's entry at once and its content record later: its key
// goes into *emptiedFrames for the caller to hand to RemoveEmptyFrameText once its walk has
// let go of the page list.
void DeselectSegment(SEGMENT* seg, HSTORELIST list, bool* removedEnd = nullptr,
                     std::vector<std::int32_t>* emptiedFrames = nullptr);
// The frames `emptied` (keys of the current page's objects) lose their content records and
// the counterparts of their text (DeleteFrameContentRec), a hyperlink on the text first; each
// is redrawn. A frame no longer there is passed over.
void RemoveEmptyFrameText(const std::vector<std::int32_t>& emptied);
// Whether any object of the current page is selected or is a selected member.
[[nodiscard]] bool AnySegmentSelected();
// True when exactly one object is selected and it is neither a text block, a line nor a box,
// ellipse or polygon.
[[nodiscard]] bool SingleCroppableSelected();

// Edit > Select All for objects (tool states 6-29): every shown, editable, not deleted object
// of the page (of layer `layer` unless -1) is selected; a group is selected as a whole.
lc::ErrCode SelectAllSegments(std::int16_t* toolState, std::int32_t layer);
// The pointer's click on the object at `hit` (the hit test's answer; list id -1: none):
// selects it when its layer is editable and it may be selected; a group selects as a whole.
// True when the object is selected afterwards. A stale or foreign position selects nothing.
bool SelectByClick(const SEGPOS* hit, std::uint16_t eventFlags, std::int16_t* toolState);
// The Shift-click on a selected object (tool states 6-29): it is deselected (a group with its
// members).
lc::ErrCode DeselectByClick(const SEGPOS* hit, std::int16_t* toolState);
// Deselects every selected object of the page, or those of layer `layer` (-1 all); with
// markSelectable every shown object becomes marquee-selectable (tool states 6-29, 33, 39).
lc::ErrCode DeselectSegments(std::int16_t* toolState, std::int16_t markSelectable,
                             std::int32_t layer);

// The rectangle of two points, its sides ordered.
[[nodiscard]] ShortRect RectFromTwoPoints(ShortPoint a, ShortPoint b);
// Touch mode: the bounds meet the marquee; otherwise they lie inside it (right and bottom
// edges strictly inside).
[[nodiscard]] bool RectInMarquee(const ShortRect& bounds, const ShortRect& marquee, bool touch);
// Selects the objects of the marquee `pageRect` (page coordinates): shown, marquee-selectable,
// editable objects that lie inside it, or touch it in touch mode (Shift at the mouse-down).
lc::ErrCode SelectInRect(const ShortRect& pageRect, std::int16_t* toolState, bool touch);

// Edit > Clear and the deleting half of Cut (tool state 6 and above): the selected objects are
// marked deleted (locked ones only deselected), events 88 code 1, the undo installed (10218, or
// 10220 after a Cut's 10221/10222). A delete that touches a continued story's text block, a
// frame's text or an inline graphic commits a checkpoint first and purges at once; its undo
// reopens the checkpoint.
lc::ErrCode DeleteSelectedSegments(std::int16_t* toolState);
// The undo of a delete: the deleted objects come back selected (events 88 code 2), the redo
// installed (10219, or 10221 after 10220).
void UndeleteSegments(std::int16_t* toolState);
// The redo of a delete: the restored objects deleted again.
void RedoDelete(std::int16_t* toolState);
// The undo of a delete made final at once: the store reopened at the checkpoint, then the
// records still marked deleted restored.
void UndoImmediateDelete(std::int16_t* toolState);
// The commit of a delete: the deleted records purged from the page (events 88 code 3), the
// objects they masked unmasked. A nested call returns at once.
void PurgeDeletedObjects(void* context);

// The thread marks of text block `seg` (option bytes 40 and 41) from its story's block list:
// byte 40 is 1 for the story's first block, else 0; byte 41 is 3 when more blocks follow, 2
// for the last block when every character of the story is placed, else 4. A block whose
// marks change has its drawn handles erased and drawn again; *changed says whether they did.
void UpdateTextBlockThreadMarks(SEGMENT* seg, const std::vector<StoryBlockEntryInfo>& entries,
                                std::int32_t storyChars, bool* changed);
// Brings the thread marks of every text block of the current page up to date. The first store
// code; the blocks of a story that cannot be read keep their marks.
lc::ErrCode RefreshTextBlockThreadMarks();

// The current publication's position of `key` in the page list (tests, callers with a key).
[[nodiscard]] bool PagePosOfKey(std::int32_t key, SEGPOS* out);

struct EditServices;
// Sets the edit table's selection entries (deselect all or a layer's, select a layer's
// objects, select one object) to the operations above.
void SetSelectEntries(EditServices* table);
