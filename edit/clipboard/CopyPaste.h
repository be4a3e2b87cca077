// Copy, cut, paste and duplicate of page objects through the internal clipboard slots
// (EditOps.h): the selection of the current page copied into the next slot of the clipboard
// store with every list its objects own, and the current slot's objects copied onto the
// current page, selected, moved off the originals. Copy, Paste and Duplicate are steps of
// the one-level undo (ClipboardUndo.h).
//
//   if (lc::ErrCode err = CopySelectionToClipboard(); err != lc::kNoErr) ...;   // Copy
//   lc::ErrCode err = PasteObjects(kPasteNudged, 0, 0);                           // Paste
//
// The objects copied are text blocks, lines, boxes, ellipses, polygons, groups (whole, with
// their members; a member selected inside its group alone) and placed pictures with their
// stored copies and link records; a frame goes with a content of those kinds or with its text
// (the text its block shows, pasted as a story of its own composed into the frame's copy).
// Images of kind 6, OLE objects and in-line graphics are not copied yet. A
// copied text block takes the text it shows (its block entry's characters; the last block of a thread the
// rest of the story) into a plain story of the slot; a pasted one gets a story of its own with
// one block entry on the current page, composed there. A slot filled from another open
// publication has its colours, and its text's fonts, colours and styles, mapped by name into
// the publication it is pasted into. With "paste remembers layers" a pasted object goes to the
// layer of its own layer's name (the current layer when there is none; from another
// publication that layer is made, at the front of the layer list), else to the current layer.
// An object's hyperlink goes with each pasted copy to the destination of the same name in the
// publication pasted into (none there: the copy has no hyperlink; a URL is made there).
#pragma once

#include "platform/base/ErrCode.h"
#include "store/PubContext.h"
#include "store/Segment.h"

#include <cstddef>
#include <cstdint>

// Where a paste puts the slot's objects (PasteObjects' kind).
inline constexpr std::int16_t kPasteNudged = 0;      // 5 device pixels right and down
inline constexpr std::int16_t kPasteDuplicate = 1;   // by the last move, when it was one
inline constexpr std::int16_t kPasteOffset = 2;      // nudged and then by (dx, dy) page units
inline constexpr std::int16_t kPasteInPlace = 4;     // where the copies stood

// Nothing of the slot can go into text as an in-line graphic (text blocks only).
inline constexpr lc::ErrCode kErrNoObjectsIntoText = 6006;
// A frame cannot go into text as an in-line graphic.
inline constexpr lc::ErrCode kErrFrameIntoText = 6007;
// Nor can a frame holding a content while a range of the text is selected.
inline constexpr lc::ErrCode kErrFrameContentIntoText = 7417;

// The copy filter: a selected object (or selected group member) with bounds, not deleted, no
// counterpart, of kinds 1-15. 1 or 0.
extern "C" int ShouldWeCopySeg(const SEGMENT* seg);

// The internal clipboard store and its three slot contexts, made at the first use.
[[nodiscard]] lc::ErrCode EnsureClipboardSlots();

// Copy and Cut: the selection into the next slot (the previous copy stays current when
// nothing could be copied).
[[nodiscard]] lc::ErrCode CopySelectionToClipboard();
// Paste of the current slot onto the current page: its objects become the selection and the
// tool state 7 (pointer with a selection). While text is being edited (tool states 3-5) the
// slot's objects other than text blocks and groups go instead into the story at the text
// selection as in-line graphics, one step of the typing undo (kErrFrameIntoText, nothing
// changed, for a frame among them; InsertInlineGraphic's codes); a slot of text blocks and
// groups only pastes nothing there and answers kErrNoObjectsIntoText.
[[nodiscard]] lc::ErrCode PasteObjects(std::int16_t kind, std::int32_t dx, std::int32_t dy);
// PasteObjects of the current slot as it is, without looking at the system clipboard first
// (a slot just filled from another of its formats).
[[nodiscard]] lc::ErrCode PasteCurrentSlot(std::int16_t kind, std::int32_t dx, std::int32_t dy);
// Duplicate: the selection copied and pasted by the last move's offset.
[[nodiscard]] lc::ErrCode DuplicateSelection();

struct PageObjectsPlace;
// The objects of pages of the current publication copied onto others (a master duplicated):
// every shown object of each `from[i]`'s list that is not deleted, group records among them,
// appended to `to[i]`'s list with lists of its own, a frame's content copied with it, groups,
// masks and frames naming the copies. A story whose blocks are copied is copied once, its copy
// threading the copied blocks in the story's order with its block entries on the destination
// pages. kErrRefused, nothing copied, for a frame holding text, a story with a block on a page
// not among `from`, a list copied onto itself or no pairs; otherwise the first failure, with
// nothing of the copy left behind.
[[nodiscard]] lc::ErrCode CopyItemsBetweenPages(const PageObjectsPlace* from,
                                                const PageObjectsPlace* to, std::int32_t count);

// A transfer block (from the system clipboard) read into the next slot, which becomes current
// and counts as filled by another publication; the previous slot stays current on failure.
// *fetched whether objects came.
[[nodiscard]] lc::ErrCode ReadIntoNextSlot(const std::uint8_t* block, std::size_t size,
                                           bool* fetched);

// The margin rectangle of the current page: a left page's own, not the right page's; the
// master's margins where it keeps them. Text pasted as a block of its own goes over it.
[[nodiscard]] ShortRect CurrentPageMargins();

// Another program's text, already story characters (a carriage return ends each paragraph),
// made into a story of the next slot shown by one text block at `bounds`; the slot becomes
// current and counts as filled from the current publication (its text takes that
// publication's default type, paragraph and tabs). kErrRefused for no text; the previous slot
// stays current on failure, nothing of the text left in the clipboard store.
[[nodiscard]] lc::ErrCode ReadStoryTextIntoNextSlot(const char* chars, std::size_t count,
                                                    const ShortRect& bounds);

// The clipboard slot's objects, their number (for menus and tests).
[[nodiscard]] std::int32_t ClipboardObjectCount();

// Closes the clipboard store and forgets the slots and the operation state (tests, the end
// of the program).
void ResetClipboardForTests();

struct EditServices;
// Puts copy and paste into the edit table.
void SetCopyPasteEntries(EditServices* table);
