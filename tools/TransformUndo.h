// The undo of a transform (a resize, a rotation, a matrix applied to the selection): the
// geometry of one object before and after, kept in the publication's state, swapped by the
// Undo command (undo and redo), and the building blocks that write a new geometry into an
// object: ApplyMatrixToSegment and WriteSegGeometry.
//
//   SEGMENT after = before;  SEGXFORM xAfter = xBefore;
//   ... TransformSegment(..., &after, &xAfter, ...) ...
//   RecordTransformUndo(toolState, before, xBefore, after, xAfter);   // string 10257
//   WriteSegGeometry(pageList, index, after, xAfter, true);
//   RecomputePageTextWrap();
//
// The lists that only one side names (a copied wrap boundary or vertex list) stay in the store
// while the record stands; the commit hook deletes the ones the standing state no longer uses.
#pragma once

#include "foundation/Geometry.h"
#include "foundation/ItemTransform.h"
#include "foundation/Matrix.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/PubContext.h"
#include "store/Segment.h"

#include <cstdint>

inline constexpr std::uint16_t kUndoStringTransform = 10257;
inline constexpr std::uint16_t kRedoStringTransform = 10258;
inline constexpr std::uint16_t kUndoStringElementTransform = 10259;
inline constexpr std::uint16_t kRedoStringElementTransform = 10260;
// A crop or a pan with the cropping tool.
inline constexpr std::uint16_t kUndoStringCrop = 10214;
inline constexpr std::uint16_t kRedoStringCrop = 10215;

// Whether `string` is one of the texts the transform undo is offered under (10214/10215 crop,
// 10216/10217 resize, 10257/10258 transform, 10259/10260 element transform); *undo (may be
// null) tells whether it is the first of its pair, the one that offers Undo.
[[nodiscard]] bool IsTransformUndoString(std::uint16_t string, bool* undo);
// Offers the transform undo just recorded under the pair that `string` (the Undo text of
// crop, resize or element transform) begins; nothing when the record holds no transform undo
// or for another string.
void RetitleTransformUndo(std::uint16_t string);

#pragma pack(push, 1)
struct TransformUndoRecord {
    std::int16_t toolState;
    ShortPoint viewBefore;
    ShortPoint viewAfter;
    std::uint8_t position[8];          // the object's place in its list (the crop form)
    std::int16_t wrapListBefore;
    std::int16_t wrapListAfter;
    std::int16_t polygonListBefore;
    std::int16_t polygonListAfter;
    ShortRect boundsBefore;            // a line's end points
    ShortRect boundsAfter;
    ShortRect cropBefore;
    ShortRect cropAfter;
    std::uint8_t fractionsBefore[4];
    std::uint8_t fractionsAfter[4];
    std::int16_t offsetBefore;         // SEGMENT bytes 24-25
    std::int16_t offsetAfter;
    SEGXFORM xformBefore;
    SEGXFORM xformAfter;
    std::int32_t wholeSelection;       // nonzero: xformAfter is one matrix change of all
    std::int32_t inlineSizeBefore[2];
    std::int32_t inlineSizeAfter[2];
};
#pragma pack(pop)
static_assert(sizeof(TransformUndoRecord) == 142);
static_assert(offsetof(TransformUndoRecord, xformBefore) == 70);

// The current publication's record (in its state, beside the one-level undo), read and
// written whole.
[[nodiscard]] TransformUndoRecord CurrentTransformUndo();
void SetCurrentTransformUndo(const TransformUndoRecord& record);

// Records the single-object transform of `before` into `after` as the one-level undo: string
// 10257, undo hook UndoTransform, commit hook DiscardTransformUndoLists; the previous operation
// is made final first. The page record's scroll position is kept as the view of both sides.
void RecordTransformUndo(std::int16_t toolState, const SEGMENT& before, const SEGXFORM& xBefore,
                         const SEGMENT& after, const SEGXFORM& xAfter);

// RecordTransformUndo for an in-line graphic (its own transforms, a line in its host's
// frame). A polygon that keeps its vertex list carries its base rectangle's sizes before and
// after: the undo and redo rescale its vertices (ScaleInlinePolygonPoints).
void RecordInlineTransformUndo(std::int16_t toolState, const SEGMENT& before,
                               const SEGXFORM& xBefore, const SEGMENT& after,
                               const SEGXFORM& xAfter);

// Records one change of the whole selection, `change` read as a matrix (BuildSegDMatrix: its
// angles, and the translation that puts its base rectangle's corner on its reference point),
// as the one-level undo: string 10257, hooks as RecordTransformUndo.
void RecordSelectionTransformUndo(std::int16_t toolState, const SEGXFORM& change);

// The Undo command's hook of the transform undo's strings (IsTransformUndoString). The page
// record's scroll position becomes the one saved for the side taken (the view is scrolled
// there and drawn again when it moved).
// Single-object form: the first selected unlocked object of the current page takes the saved
// geometry of the other side (WriteSegGeometry). Whole-selection form: every selected unlocked
// object is mapped by the saved change (inverted for the undo, the first string of a pair; as
// saved for the redo) through ApplyMatrixToSegment, and a wrap boundary it no longer names is
// deleted. Then the string flips within its pair (10257 <-> 10258 and so on) and the page's
// text wrap is recomputed. The first store or geometry error
// stops it with the string unchanged. Other strings: nothing.
void UndoTransform(std::int16_t* toolState);
// Commit hooks: with the operation standing (the first string of a pair) the before lists
// that differ from the after lists are deleted; with it undone (the second) the after lists.
void DiscardTransformUndoLists(void* context);
// The polygon list before, when it differs from the one after.
void DiscardInlineUndoList(void* context);

// Rescales an in-line polygon's vertices between its sizes before and after (undo: after to
// before; redo: before to after); nothing when they are equal. 0 or a store code.
[[nodiscard]] lc::ErrCode ScaleInlinePolygonPoints(SEGMENT* record, bool undo);

// The record and transform after applying `matrix` (page to page) to the object: a line's end
// points are mapped; another object's transform becomes its matrix followed by `matrix` (an
// angle within rounding of whole thousandths taken as those), its
// reference point is mapped and its bounds are those of the mapped base rectangle. An
// irregular wrap boundary is copied to a new list and mapped (the record then names it). -1
// when a point leaves the page space (a new copy is deleted).
[[nodiscard]] lc::ErrCode ApplyMatrixToSegment(const DMATRIX& matrix, const SEGMENT& record,
                                               const SEGXFORM& xform, SEGMENT* outRecord,
                                               SEGXFORM* outXform);

// Writes the new geometry of element `index` of the object list `list` (newRecord names the
// same object): the text around the old place is marked for the rewrap (text blocks and
// wrapping objects); the offset, wrap list, polygon list and the crop of a graphic outside
// frames are taken; a line takes its new end points and bounds, another object its new bounds
// and transform (created, rewritten or removed; restorePoints moves a polygon's points back
// when an identity removes it). The record is stored back, a text block's page in its story
// brought up to date (ReassignSegPage), the text around the new place marked, and the old and
// new places of an object outside frames invalidated; the caller recomputes the wrap
// (RecomputePageTextWrap) once.
// kErrRefused for another object at `index`; the store's codes.
//
// An in-line graphic is written when `list` is the in-line object list of story `storyId`
// (record type 18): a graphic takes its new crop; a line's new end points are mapped through
// the host text block's transform (GetInlineHostMatrix); another object's base rectangle is
// centred on the origin (CenterSegBaseRect), its transform stored in the in-line record and its
// bounds computed through it and the host's. The offset is held to the new bounds
// (ClampCountToRange). -1 when the host cannot be found or a point leaves the page space;
// kErrRefused for an empty run or another object there.
[[nodiscard]] lc::ErrCode WriteSegGeometry(HSTORELIST list, std::int32_t index,
                                           const SEGMENT& newRecord, const SEGXFORM& newXform,
                                           bool restorePoints, std::int32_t storyId = -1);

// A selected in-line graphic of the current page's stories: its story, the id of the story's
// in-line object list and its index there, its record and its own transform (the run's).
struct SelectedInline {
    std::int32_t storyId = -1;
    std::int16_t listId = -1;
    std::int32_t index = -1;
    SEGMENT record{};
    SEGXFORM xform{};
};
// Finds the selected in-line graphic whose key is `key` (-1: the first one met; with `at`,
// the one at that walk position's list and index) among the in-line objects of the current
// page's text blocks. False when there is none, or on a store error (its code in *err when err
// is given).
bool FindSelectedInline(std::int32_t key, SelectedInline* out, lc::ErrCode* err = nullptr,
                        const SEGPOS* at = nullptr);
// The matrix from the host text block of story `storyId` to the page (the identity when the
// host is not transformed, *turned false). False when the host cannot be read.
[[nodiscard]] bool InlineHostDMatrix(std::int32_t storyId, DMATRIX& host, bool* turned);
// The record of the in-line graphic `at` in its host's frame, where its own transform lives
// and where WriteInlineSegGeometry takes its new geometry: the record keeps a line's end
// points (and bounds) on the page; they are mapped back. False when the host cannot be read or
// a point leaves the page space.
[[nodiscard]] bool InlineRecordInHostFrame(const SelectedInline& at, SEGMENT* out);
// Writes the new geometry of the in-line graphic `at` (WriteSegGeometry through its story's
// in-line list) and has the host text block recomposed; *stored (when given) gets the
// transform as written, its base rectangle centred: the after side of an undo, whose write
// must not centre (and move a polygon's vertices) again. The codes of WriteSegGeometry.
[[nodiscard]] lc::ErrCode WriteInlineSegGeometry(const SelectedInline& at,
                                                 const SEGMENT& newRecord,
                                                 const SEGXFORM& newXform,
                                                 SEGXFORM* stored = nullptr);

// After element `index` of the page list `list` took a new geometry by the page-to-page
// matrix `change` (its old matrix undone, its new one applied): a frame with a content that
// is not text gives the content the same change (ApplyMatrixToSegment, written with
// WriteSegGeometry in the current publication's frame-content list), then every frame with a
// content has it fitted again (FitFrameAfterChange: a text content takes the frame's
// transform and shape). Nothing for another object or an empty frame. -1 when the content
// would leave the page space (nothing written); the store's codes.
[[nodiscard]] lc::ErrCode CarryChangeToFrameContent(HSTORELIST list, std::int32_t index,
                                                    const DMATRIX& change);
// The page-to-page matrix that takes an object's geometry under xBefore to that under xAfter:
// the page back into the old base rectangle, that onto the new base rectangle (scaled and
// moved), and the new base rectangle onto the page.
[[nodiscard]] DMATRIX ChangeBetweenXforms(const SEGXFORM& xBefore, const SEGXFORM& xAfter);

// The transform of the host of story storyId's in-line graphics: the first text block of the
// current page's objects that belongs to the story; *hasXform tells whether it has one (else
// *out is untouched). GetInlineHostMatrix gives its matrix, the identity without one. -1 when
// the page has no block of the story or its transform cannot be read; kErrRefused for a null
// output.
[[nodiscard]] lc::ErrCode GetInlineHostXform(std::int32_t storyId, SEGXFORM* out, bool* hasXform);
[[nodiscard]] lc::ErrCode GetInlineHostMatrix(std::int32_t storyId, FIXMATRIX* out,
                                              bool* hasXform);
