// The pasteboard shared by all pages of a publication, and the upkeep of a page as it is
// entered and left: objects lying on the pasteboard move between the pasteboard object list
// (state record word 12) and the object list of the page that is open, are kept off the pages
// on show and inside the pasteboard limits, page objects whose text has gone are dropped, and
// the two page commands of the master's items and guides.
//
//   // Leaving a page: what lies on the pasteboard goes back to the shared list.
//   const DocumentState& g = CurrentPub();
//   if (lc::ErrCode err = MovePasteboardObjects(g.settings.pasteboardListId, g.pageObjects,
//                                               &AsStorePredicate<IsSegOnPasteBdInPlace>);
//       err != lc::kNoErr)
//       return err;
//   // Entering one: first keep them off its pages, then hand them all to it.
//   err = FitPasteboardObjects(g.settings.pasteboardListId);
//   err = TakePasteboardObjects(g.settings.pasteboardListId, g.pageObjects);
//
// While a page is open the pasteboard list is empty and every pasteboard object stands in the
// page's list, so the tools see one list. A counterpart (the page-list record standing for a
// frame's text content, frame flag bit 1) travels with the other objects, and the content it
// stands for is told which list holds it now (its counterpart link, bytes 66-69), so that the
// content and its counterpart always name each other. Pasteboard list id -1 means the
// publication has none: nothing moves.
//
// The operations work on the current publication (CurrentPub()). Those that move objects on
// the page go through the frame code (contents move with their frames) and need the tools
// table; the commands ask for the tables they name before they change anything and answer
// kErrServiceMissing while one is not registered. Store errors pass up unchanged.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstdint>

struct PUBCONTEXT;

// How far beyond the edge of the pages, or inside the pasteboard limits, an object is put.
inline constexpr std::int16_t kPasteboardMargin = 360;
// The undo string of the command that copies the master's guides.
inline constexpr std::int16_t kCopyMasterGuidesUndoString = 10230;

// Moves every object of `objects` that `predicate` accepts, in order, to the end of the
// pasteboard list `pasteboardListId`; then every counterpart in the pasteboard list gives the
// content it stands for the pasteboard list's id in its counterpart link. When the store had
// no changes and was not read-only before and has changes now, it is committed (so that
// leaving a page does not by itself count as a change). Nothing for an empty object list or a
// pasteboard id of -1. kErrRefused for a null predicate; the store's codes (nothing has moved
// when the move fails).
[[nodiscard]] lc::ErrCode MovePasteboardObjects(std::int16_t pasteboardListId, HSTORELIST objects,
                                                StorePredicate predicate);

// Moves every object of the pasteboard list into `pageObjects`, layer by layer: the objects of
// the layer of the first object left are marked with the layer key -2, moved in their order to
// the layer's insertion index in the page list (LayerInsertIndex; a layer the layer list does
// not know goes to the end) and given their layer back. Then every counterpart in the page
// list gives its content the page list's id in its counterpart link. Nothing for an empty
// pasteboard list or a pasteboard id of -1. The store's codes: a failed move ends the walk
// with the layer's objects where they were and their layer put back.
[[nodiscard]] lc::ErrCode TakePasteboardObjects(std::int16_t pasteboardListId,
                                                HSTORELIST pageObjects);

// Keeps the pasteboard objects off the pages on show (the shown-side words of the current
// publication, DocumentState::leftPageAbsent and rightPagePresent) and inside the
// pasteboard limit rectangle (state record bytes 72-79), then KeepObjectsInsidePasteboard.
// - An object whose bounds meet a page on show is pushed off it horizontally: when its right
//   edge is left of the spine, or its left edge is left of the spine and its right edge nearer
//   the spine than its left edge, its right edge goes to 360 twips left of the first shown
//   page; otherwise its left edge goes to 360 twips right of the second shown page.
// - Any other object with an edge beyond the limit rectangle is pulled inside: that edge goes
//   to 360 twips inside the limit, but the object comes no nearer than 360 twips to the shown
//   pages' edge on that side (the smaller move wins); horizontally and vertically alike.
// A group moves as one: its header decides and takes its members and end record with it.
// Counterparts follow their contents and deleted records are left alone. An object moves with
// what it owns (a frame's content, a line's ends, a polygon's points, its transform). The
// store's codes; kErrServiceMissing, nothing moved, without the tools table.
[[nodiscard]] lc::ErrCode FitPasteboardObjects(std::int16_t pasteboardListId);

// Brings back each object of the current page's list that lies outside the pasteboard limit
// rectangle: an edge beyond a limit goes to 360 twips inside it. An object that reaches to
// within the pasteboard tolerance (DocumentState::pasteboardToleranceH and V) of both
// opposite limits is too large to fit and does not move along that axis. Groups, counterparts
// and deleted records as for FitPasteboardObjects. The store's codes; kErrServiceMissing
// without the tools table.
[[nodiscard]] lc::ErrCode KeepObjectsInsidePasteboard();

// PurgeDeletedProxies, then RepairFrameContents over the current page.
[[nodiscard]] lc::ErrCode RepairPageFrames();

// Walks the page's objects and frame contents of `ctx` (null: the current publication's) and
// turns into deleted records (kind 0, first flag word 0x1000) every record of kind 0 and every
// text block whose story has no block list any more (StoryServices::storyBlockCount answers
// 0): its hyperlink is deleted first when it has one, and the frame of a content record loses
// its content (content key -1). Then the deleted records of kind 0 are removed from the page
// list and, when contents were turned, from the frame-content list; the hyperlinks' pending
// state is reset when hyperlinks were deleted. kErrServiceMissing, nothing changed, without
// the story or hyperlinks tables; the walk's store error (the records turned until then stay
// turned, nothing is removed).
[[nodiscard]] lc::ErrCode RepairFrameContents(PUBCONTEXT* ctx);

// The page command that shows or hides the master's items on the current page: on a master
// page it does nothing. Otherwise it inverts page flag bit 3 (0x0008) of the current page
// record, redraws the view, reads the hand tools' hyperlink state again when one of them is the
// tool (tool states 28, 36 and 37), marks for every master object that is not a text block the
// text blocks its wrap affects and recomputes the page's text wrap. Answers 1, the command
// handled, in every case; without the tools or hyperlinks tables nothing changes and the
// failure is recorded (lc::Fail).
std::int16_t ToggleMasterItemsDisplay();

// The page command that gives the current page its master's guides and layout again: records
// the undo of the guides (string 10230), copies the master's guides by the page's side
// (CopyMasterGuidesBySide), copies both layout entries from the master, clears page words 24
// and 26 (the layout entries are the master's) and flag bit 2 (the guides are the master's),
// and redraws the view. kErrServiceMissing, nothing changed, without the tools table.
[[nodiscard]] lc::ErrCode CopyMasterGuidesCommand();
