// Frames and their content: putting an object into an empty frame, taking a content out of
// its frame again, deleting a content, the objects composition flows into a thread, purging
// deleted records, and the fitting, aligning and reshaping of a content that the other
// folders call (built in FrameRefit.cpp; FrameRefit.h has the rest of that family).
//
// A frame (frame flag bit 0 on a box, ellipse or polygon) names its content by key (bytes
// 246-249) in the publication's frame-content list; the content names its frame back (bytes
// 250-253), has frame flag bit 1 and mirrors the frame's selection and page tests. A text
// content keeps a counterpart in the page's object list (Threads.h) that composition and
// editing find among the page's objects.
//
//   PUBCONTEXT ctx{};
//   GetPubContext(&ctx);
//   if (lc::ErrCode err = PlaceIntoFrame(&ctx, frameKey, imageKey, false); err != lc::kNoErr)
//       return err;   // a CanBeFrameContent alert number, kErrRefused, 25003 or a store code
//
// The commands of the Element menu (AttachFrameContent, DetachSelFrameContent,
// DeleteSelFrameContent) work on the current page's selection and answer whether they can (do
// 0) or did (do 1) their work; a failure they meet is recorded with lc::Fail. Everything else
// answers a code. The folders above are reached through store/Services.h, asked for before
// the first change. None of them turns pages: a frame of another page is reached through its
// own list where that is enough (the frames of a thread losing their text), and refused with
// kErrRefused where the current page is needed (a new object going into a pending frame).
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

struct PUBCONTEXT;
struct SEGMENT;
struct SEGPOS;
struct SEGREF;

// The alert shown when the content of a threaded frame is to be detached.
inline constexpr std::int16_t kAlertThreadedDetach = 7416;

// ---- Fitting, aligning and reshaping (FrameRefit.cpp) -------------------------------------

// Turns a frame's transform by `angle` thousandths of a degree (270000 or -270000) for
// vertical text; a full turn is 360000 and an identity result drops the transform. A quarter
// turn swaps the sides of the base rectangle, so the frame keeps its place on the page and
// only the direction inside it turns. Boxes and ellipses; kErrRefused, nothing written, for
// other records (a polygon's points would have to turn back against the transform). A code
// other than kNoErr stops the change of direction before anything is written.
[[nodiscard]] lc::ErrCode TurnFrameForVertical(SEGMENT* frame, std::int32_t angle);

// Places a frame's content by the frame's alignment options: a text block by the vertical
// alignment of a square-cornered box (AlignTextInFrame); any other content at its target
// (ContentTargetPos, MoveContentTo), after which the frame's content offset is where the
// content stands. kErrRefused for a null argument or a frame that is not one.
[[nodiscard]] lc::ErrCode AlignFrameContent(SEGMENT* content, SEGMENT* frame);

// Fits a frame's content again after the frame or its options changed. A text content gets
// its counterpart (created when it has none), is reshaped to the frame when the frame's refit
// bit is set (ReshapeTextContent, with `flag` its flag) or else takes its counterpart's
// bounds; the refit bit is cleared, the text aligned, the frame's page and pasteboard tests
// copied and the counterpart written. Any other content is fitted (FitContentToFrame: a frame
// that was resized is redrawn and the control palette refreshed) and aligned. The content is
// looked up when content or *content is null; *content, when given, is the content locked
// again after a reshape; *frame is the frame locked again in ctx's page list when that list
// changed. Nothing for an empty frame. ctx null: the current publication. kErrRefused for a
// frame that is not one or whose content is missing.
[[nodiscard]] lc::ErrCode RefitFrameContent(SEGMENT** frame, SEGMENT** content, PUBCONTEXT* ctx,
                                            std::int16_t flag);

// Rebuilds a frame's text content to the frame: with flag its bottom is first set to its top;
// it takes the frame's transform and base bounds (GetSegBaseBoundsInto) and the frame's
// shape (FitTextToFrameShape), its counterpart is written, its block recomposed (the compose
// table) and the page's text wrap recomputed (the tools table). A block that cannot be mapped
// into its turned frame shows alert 8546 and stops. `frame` may be a copy. kErrRefused for a
// frame without a text content; kErrServiceMissing, nothing changed, without the compose,
// tools or shell tables.
[[nodiscard]] lc::ErrCode ReshapeTextContent(const SEGMENT* frame, PUBCONTEXT* ctx, bool flag);

// Gives a text block the frame's shape: a square-cornered box (or a shape whose interior
// rectangle is enough, ShapeNeedsOutline) gives its interior less the stroke's edge as the
// block's base rectangle and the block loses its frame-shape list; any other shape gives its
// interior outline (the tools), stored as the block's new frame-shape list
// (StoreFrameShapeList), whose bounding box becomes the block's base rectangle. A shape the
// tools give no outline for is treated as its interior rectangle. Through the block's
// transform when it has one. kAlertTextNotMapped (no alert shown) when the turned block would
// leave the page space; kErrRefused for a record that is not a text block or not a frame.
[[nodiscard]] lc::ErrCode FitTextToFrameShape(SEGMENT* text, const SEGMENT* frame, PUBCONTEXT* ctx);

// ---- Finding empty frames -------------------------------------------------------------------

// *out names the object at `pos` when it is an empty frame (its position and key); otherwise
// every field of *out is -1. True in the first case. False for a null argument.
bool GetEmptyFrameRef(SEGREF* out, const SEGPOS* pos);

// ---- Putting content into frames ---------------------------------------------------------------

// Puts the object `objectKey` of ctx's page list into the empty frame `frameKey` of the same
// list. Refused, nothing changed: a frame sized to its content (fitting 1) that carries the
// counterpart flag 0x2000 (kErrRefused); a text block when the end of the frame's thread is
// not an empty frame (kErrRefused); an object CanBeFrameContent refuses (its alert, shown
// unless `quiet`, answered as the code); a refusal of the hyper-content manager (its code, no
// alert). Otherwise a copy of the object (with a key of its own) enters the frame-content
// list, linked with the frame; a text block's record stays in the page list as the content's
// counterpart and the text is reshaped to the frame; any other object's record leaves the page
// list (what it owned now belongs to the copy) and the content is refitted. Both are redrawn.
// kErrRefused for keys that are not there, a frame that is not an empty frame or an object
// that is a frame; kErrServiceMissing, nothing changed, without the hyperlinks, shell, tools,
// palettes or compose tables; store codes pass up.
[[nodiscard]] lc::ErrCode PlaceIntoFrame(PUBCONTEXT* ctx, std::int32_t frameKey,
                                         std::int32_t objectKey, bool quiet);
// The Element menu's attach: PlaceIntoFrame (the codes are its codes).
[[nodiscard]] lc::ErrCode AttachContentToFrame(PUBCONTEXT* ctx, std::int32_t frameKey,
                                               std::int32_t objectKey, bool quiet);
// Whether `object` may go into `frame` by the rules of PlaceIntoFrame (without asking the
// hyper-content manager): an empty frame without a next thread link, an object that is no
// frame and that CanBeFrameContent takes.
bool CanAttachContent(const SEGMENT* frame, const SEGMENT* object);
// With one empty frame without a next thread link and one other object selected on the
// current page (no more), whether the object can go into the frame (doIt false) or whether it
// was placed there (doIt true, AttachContentToFrame with `quiet`).
bool AttachFrameContent(bool doIt, bool quiet);

// While composition flows text into a thread: a newly stored object (in the current page
// list) goes into the pending frame `frame`: it is deselected and becomes the counterpart of
// its copy in the frame (PlaceIntoFrame without the content rules), and takes back from the
// placed content its counterpart link, depth, bounds, frame-shape list, text-wrap mode,
// transform, layer, flags 0x4000 and 0x0100 and frame-flag bits 5, 8 and 9. kErrRefused for a
// null argument or a frame that is not an empty frame of the current page.
[[nodiscard]] lc::ErrCode PlaceNewIntoFrame(SEGMENT* newObject, SEGREF* frame);
// Redraws the frame at the end of the chain from `frame` and places the text object into it
// (PlaceNewIntoFrame). kErrRefused when the chain's end cannot be found.
[[nodiscard]] lc::ErrCode PlaceTextIntoFrameAt(SEGMENT* text, SEGREF* frame, PUBCONTEXT* ctx);

// ---- Taking content out -----------------------------------------------------------------------

// Moves the content of the frame `frameKey` (ctx's page list) out of the frame-content list
// into the page list, at the insertion index of the frame's layer. The moved record keeps its
// key, takes the frame's layer, is no frame content any more and gets the mark 0x8000; a
// rectangle whose bottom lies above its top gets bottom = top + 240; a text block takes its
// counterpart's vertical bit, loses its frame-shape list and its counterpart link, and the
// counterpart is marked deleted (keeping no list the block still uses). The frame is
// deselected, empty, unthreaded and redrawn. kErrRefused for a frame without content or a
// layer not in the layer list; kErrServiceMissing, nothing changed, without the tools.
[[nodiscard]] lc::ErrCode DetachContent(PUBCONTEXT* ctx, std::int32_t frameKey);
// For the frames selected on their own (not as group members) on the current page: whether
// their contents can be taken out (doIt false) or whether they were (doIt true). An empty
// frame among them answers false; so does a threaded frame, which with doIt and without
// `quiet` shows alert 7416; nothing changes then. Afterwards the selection is the detached
// contents, and text blocks among them are recomposed and the page's text wrap recomputed.
bool DetachSelFrameContent(bool doIt, bool quiet);

// ---- Deleting content ---------------------------------------------------------------------------

// Whether a selected frame of the current page holds content (doIt false), or deletes the
// contents of all selected frames (doIt true): a non-text content releases what it owns
// (FreeSegmentContents) and its record; a text content (after the hyper-content manager was
// asked about every such frame: a refusal stops the whole command with false, nothing
// changed) is removed from every frame of its thread, on whatever page (ClearThreadTextFrom),
// and its story deleted. Then the page's deleted records are purged and its text wrap
// recomputed.
bool DeleteSelFrameContent(bool doIt);

// Removes the frame's content record from the frame-content list and sets the frame's content
// key to -1, after telling the hyper-content manager (whose refusal is answered, nothing
// changed). With counterpartToo a text content's counterpart (in the list its link names: the
// frame's page's, which need not be current) is marked deleted and loses its transform record,
// and the content's frame-shape list is deleted. Nothing for an empty frame;
// a content key that names no record is cleared. kErrRefused for what is not a frame.
[[nodiscard]] lc::ErrCode DeleteFrameContentRec(PUBCONTEXT* ctx, SEGMENT* frame,
                                                bool counterpartToo);

// Deletes a text block's entry (by its id, bytes 36-39) from its story's block list, through
// the story code; *storyId (may be null) is the block's story. kErrRefused for what is not a
// text block; kErrServiceMissing without the story table.
[[nodiscard]] lc::ErrCode RemoveTextBlockFromStory(PUBCONTEXT* ctx, const SEGMENT* text,
                                                   std::int32_t* storyId);

// ---- Purging
// -------------------------------------------------------------------------------------

// Removes every record of the current page's list marked deleted (0x1000), releasing what it
// owns first unless keepContents (FreeSegmentContents); a deleted inline object is removed
// through its story (ComposeServices::removeInlineObjectAt). kErrServiceMissing, nothing
// changed, without the compose table when an inline object is to go.
[[nodiscard]] lc::ErrCode PurgeDeletedSegments(bool keepContents);
// Removes the deleted counterparts (ExpIsProxyDeleted) from the page's object list. ctx null:
// the current publication.
[[nodiscard]] lc::ErrCode PurgeDeletedProxies(PUBCONTEXT* ctx);
