// Replacing a page object by a newly placed graphic: the object keeps its place in the
// stacking order, its key, its layer and its frame relations, and takes over the kind and the
// kind-specific fields of the graphic record the import code made (kinds 2, 6, 9, 10, 11, 15).
// The same entry places a graphic as a new object.
//
//   ReplaceRequest request{target, &imported, &ctx, true, false};
//   if (lc::ErrCode err = ReplaceWithPlaced(request); err != lc::kNoErr) return err;
//
// Geometry comes from the current publication's state record: the minimum size of a replaced
// line or shape is 8 times its view words (bytes 2346 and 2348), the limit is the pasteboard
// limit (bytes 72-79). The services of the folders above -- links and image records (exchange),
// colours, hyperlinks, redraw and selection (tools, edit), and what freeing the old contents
// asks for -- come from store/Services.h and are asked for before the first change.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

struct PUBCONTEXT;
struct SEGMENT;
struct SEGPOS;

// What ReplaceWithPlaced works on. The target is locked in its list (the caller marks it
// changed); the new record is the import code's, not stored.
struct ReplaceRequest {
    SEGMENT* target = nullptr;
    SEGMENT* newSeg = nullptr;
    PUBCONTEXT* ctx = nullptr;   // null: the current publication
    bool keepCrop = false;       // map the target's crop into the new graphic
    bool copySettings = false;   // a placed-graphic target hands its image settings on
};

// The record surgery of a replacement:
//   1. an image (kind 6) takes the target's image record when they are compatible
//      (CopyImageRecordIfCompatible), and with copySettings the image settings of a target
//      that is a placed graphic;
//   2. a target of kind 2 or 11 releases its colours; its own contents are freed
//      (FreeSegmentContents with full, keeping its text wrap and transform);
//   3. a line or shape (kinds 3, 4, 5, 12) is widened to the minimum size -- its transform's
//      base rectangle, centred, when it has a stored transform, else its bounds from the left
//      and top -- and a widened object that would reach past the pasteboard limit less the
//      view word less the minimum size is moved back, unless word 0 bit 13 is set;
//   4. when the kind changes, the target's hyperlink is copied to its new kind;
//   5. the kind byte and bytes 32-217 are the new record's; a placed graphic gets the
//      attribute words 0 and 0xEEEE, an image that is not one 3 (when word 4 was 0) and 100
//      (unless the target was no placed graphic either);
//   6. with keepCrop, the target's rectangle (its bounds from step 3 for lines and shapes,
//      else its rectangle at byte 32) is mapped proportionally from the new record's rectangle
//      at 32 into its rectangle at 40, unless it equals the one at 32 or that one has an empty
//      side; otherwise the new record's rectangle at 32 stands.
// kErrRefused (0xFFFF), nothing changed, for a null target or new record or a new record of
// another kind; kErrServiceMissing, nothing changed, without a table it needs; the first code
// of a step otherwise (the steps before it stay done).
[[nodiscard]] lc::ErrCode ReplaceWithPlaced(const ReplaceRequest& request);

// Finds the target at `pos` (SegmentAtPos) and replaces it (ReplaceWithPlaced): a target inside
// a frame has its frame redrawn and refitted; the record is marked changed; unless noRedraw,
// its old and new areas are redrawn and it is selected again; with noRedraw the publication
// view is invalidated instead. kErrRefused for a null argument or nothing at the position; the
// codes of ReplaceWithPlaced and of the refit.
[[nodiscard]] lc::ErrCode ReplaceTargetAtPos(SEGMENT* newSeg, const SEGPOS* pos, PUBCONTEXT* ctx,
                                             bool noRedraw, bool keepCrop, bool copySettings);

// A selected object at `target` is replaced (ReplaceTargetAtPos) and, unless inlineGraphic,
// stays selected alone: everything else is deselected. Otherwise the new record gets the default text wrap, no wrap
// boundary, the attribute words of placed objects, no transform and no frame relations, and is
// stored as a new object of the current page with its selection (AddNewSegment). An inline
// graphic at the text insertion point is refused (kErrRefused, nothing changed): it needs the
// text editing and composition of the folders above, not built yet. Null newSeg or ctx:
// kErrRefused; otherwise the codes of the operations named.
[[nodiscard]] lc::ErrCode PlaceGraphicAtTarget(SEGMENT* newSeg, const SEGPOS* target,
                                               PUBCONTEXT* ctx, bool inlineGraphic, bool keepCrop,
                                               bool copySettings);

// The place command's step that places over the selection: into the text selection
// (intoText; refused with kErrRefused, nothing changed, until text editing exists), else in
// the place of the first selected object of the current page (PlaceGraphicAtTarget);
// kErrRefused when nothing is selected. `toolState` is the tool the command runs in.
[[nodiscard]] lc::ErrCode PlaceReplacingSelection(SEGMENT* newSeg, std::int16_t toolState,
                                                  PUBCONTEXT* ctx, bool intoText);

// Copies the image record of a target image (kind 6) into a new image record
// (LinkServices::copyImageSegRecord) unless the new record is a placed graphic or the two
// differ in bit 6 of byte 61; anything else copies nothing (kNoErr). The link code's code;
// kErrRefused for a null record; kErrServiceMissing without the link table.
[[nodiscard]] lc::ErrCode CopyImageRecordIfCompatible(PUBCONTEXT* ctx, const SEGMENT* target,
                                                      SEGMENT* newSeg);
