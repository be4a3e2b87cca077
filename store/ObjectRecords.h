// Creating, storing and freeing page-object records: a new record of a kind with the
// publication's defaults, storing a record built elsewhere, adding a drawn object with its
// selection, the text tool's new text blocks, the bounds of lines, releasing what an object
// owns, and deleting a page's whole object list. Every stored object is announced to the
// plug-ins with event 87.
//
//   SEGMENT* box = nullptr;
//   const ShortRect r = ...;
//   if (lc::ErrCode err = NewSegmentRecord(&ctx, 0, kSegKindBox, &r, &box); err != lc::kNoErr)
//       return err;
//   ... adjust *box, then MarkListDirty(ctx.pageObjects) and UnlockListRecord(ctx.pageObjects)
//
// New objects go to the insertion index of the current layer (LayerInsertIndex with
// GetCurLayer, Layers.h), so they stand above the other objects of that layer. Defaults come
// from the current publication's state record (CurrentPub().settings). What the folders above
// do on the way -- redraw and handles (tools), links and image data (exchange), colour-engine
// handles (color), stories (text), hyperlinks, the plug-in interface -- goes through their
// tables in store/Services.h, asked for before the first change (kErrServiceMissing, nothing
// changed, while one is not registered).
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstddef>
#include <cstdint>

struct PUBCONTEXT;
struct SEGMENT;
struct SEGREF;

// The plug-in event sent for every stored object (code 1) and for a new group (code 257).
inline constexpr std::int32_t kEventObjectStored = 87;
inline constexpr std::uint16_t kObjectStoredCode = 1;
inline constexpr std::uint16_t kGroupStoredCode = 257;

#pragma pack(push, 1)
// Its data block, 12 bytes:
//   offset  size  meaning
//   0       2     list id of the list that holds the object
//   2       4     element index of the object in that list
//   6       2     kObjectStoredCode, or kGroupStoredCode for a new group's header
//   8       4     the object's key
struct ObjectStoredEvent {
    std::int16_t listId;
    std::int32_t index;
    std::uint16_t code;
    std::int32_t key;
};
#pragma pack(pop)
static_assert(sizeof(ObjectStoredEvent) == 12);
static_assert(offsetof(ObjectStoredEvent, index) == 2);
static_assert(offsetof(ObjectStoredEvent, code) == 6);
static_assert(offsetof(ObjectStoredEvent, key) == 8);

// Byte 61 of an image (kind 6): its image flags. A colourable image (0x80) is drawn by the
// image code and does not count as a placed graphic; 0x40 marks more than one bit per sample.
inline constexpr std::size_t kImageFlagsAt = 61;
inline constexpr std::uint8_t kImageColourable = 0x80;
inline constexpr std::uint8_t kImageMultiBit = 0x40;

// The attribute words at bytes 4 and 224 that placed graphics get, and that other objects
// placed the same way get.
inline constexpr std::uint16_t kPlacedAttr4 = 0;
inline constexpr std::uint16_t kPlacedAttr224 = 0xEEEE;
inline constexpr std::uint16_t kOtherPlacedAttr4 = 3;
inline constexpr std::uint16_t kOtherPlacedAttr224 = 100;

// Tool states in which the text tool loads a pending story: a story losing its last block
// then is not deleted, since the loaded text still goes into it.
inline constexpr std::int16_t kToolLoadingText1 = 30;
inline constexpr std::int16_t kToolLoadingText2 = 31;

// The placed-graphic kinds 2, 8, 9, 10, 11 and 15, and images (kind 6) that are not
// colourable (byte 61 bit 7 clear). False for a null record.
bool IsPlacedGraphicSeg(const SEGMENT* seg);

// ---- Creating and storing --------------------------------------------------------------------

// Inserts a new record of `kind` into ctx's page-object list at the current layer's insertion
// index and fills it from the publication's defaults: flags new, selected and handles shown;
// the attribute words, text wrap and frame-flag default; per kind the stroke, fill, corner and
// tint of lines and shapes, cleared thread links, -1 list ids and keys; a line's end points
// are the corners of *bounds and its bounds follow from them (SetLineSegBounds). Kinds 2, 9,
// 10 and 15 get their link record at once (LinkServices::createLink with `linkValue`). The
// object is redrawn (not a text block appended at the end) and event 87 is sent. On success
// *out (when not null) is the new record, locked in ctx->pageObjects. kErrRefused (0xFFFF),
// nothing changed, for kind 0, 14 or above 15, a null ctx or bounds, a context without an open
// page list, or no insertion index; the store's code of the insertion; a failed link creation
// takes the new element out again and answers its code. *out is null on failure.
[[nodiscard]] lc::ErrCode NewSegmentRecord(PUBCONTEXT* ctx, std::int32_t linkValue,
                                           std::uint8_t kind, const ShortRect* bounds,
                                           SEGMENT** out);

// Stores a copy of `source` in `list` at the current layer's insertion index: the element keeps
// its own key; flags 0x0100 and 0x0200 set; a transform reference 0 becomes -1; thread links
// cleared; a text block's inline list -1; a line's bounds recomputed; an image or placed
// graphic's byte-76 reference -1; the current layer; containing-frame and content keys -1. The
// list's last index is kept in CurrentPub().flow.lastStoredIndex. While composition flows text
// into a thread (flow.composeIntoFrames) the object goes into the pending frame
// (PlaceNewIntoFrame); when that fails the element is taken out again and its code answered.
// The object is redrawn unless appended and of kind 1, 4 or 5; event 87 is sent. *out (when not
// null) the new record, locked in `list`, else released; null on failure. kErrRefused
// (0xFFFF), nothing stored, for a null source, kind 0, kinds above 15, a record marked deleted,
// or no insertion index; the store's code of the insertion.
[[nodiscard]] lc::ErrCode StoreNewSegment(HSTORELIST list, const SEGMENT* source, SEGMENT** out);

// StoreNewSegment into the current page's object list, then selects the new record (flags
// 0x0400 and 0x0800), draws its handles and writes its key into source's bytes 254-257. The
// codes of StoreNewSegment; the source is unchanged on failure.
[[nodiscard]] lc::ErrCode AddNewSegment(SEGMENT* source);

// The text tool's new text block of story `storyId`, block entry `blockId`: word 4 as given,
// the bounds, text wrap 2 and 2, the option bytes 40 and 41 as given and 42 and 43 = 1, -1 list
// ids and links, selected with handles when `select`. When the text tool works inside a frame
// (CurrentPub().flow.textToolFrame names one) the block is not selected, goes into the empty
// frame at the end of that frame's chain first (PlaceNewTextIntoFrame) and is stored as the
// content's counterpart, the two linked both ways. Otherwise, in vertical-text mode
// (flow.verticalText), the block gets the vertical-text bit and an implicit transform. Stored
// with StoreNewSegment into the current page's list; its codes, kErrRefused for a null bounds,
// and those of PlaceNewTextIntoFrame (the frame content is taken out again when the counterpart
// cannot be stored).
[[nodiscard]] lc::ErrCode NewTextBlockSegment(std::int32_t storyId, std::int32_t blockId,
                                              const ShortRect* bounds, std::uint8_t option40,
                                              std::uint8_t option41, std::uint16_t word4,
                                              bool select);

// Puts the text block *text into the empty frame at the end of the chain of the frame *frame
// names (FindThreadEnd, turning the page, which 2; *frame is updated to that frame): the block
// takes the frame's base bounds and transform and is fitted to the frame's shape; a new element
// of the frame-content list receives it and is linked with the frame (content key,
// containing-frame key, frame bits), with no text wrap, the frame's layer, flags 0x4000 and
// 0x2000, its selection and its page-test results. In vertical-text mode a box or ellipse
// frame is turned for vertical text, the block marked vertical, and the content aligned and
// refitted. The frame is redrawn. On success *text holds what was stored and its key is the
// content's key. kErrRefused, nothing changed, for null arguments, no frame found at the end of
// the chain, or a frame there that holds content; the codes of the transform copy, the fitting
// and the store.
[[nodiscard]] lc::ErrCode PlaceNewTextIntoFrame(SEGMENT* text, SEGREF* frame);

// For a line (kind 3): the bounds from its end points and stroke (weight >> 6 across a
// horizontal or vertical line, half of it around a slanted one), kept inside the pasteboard
// limit of the current publication's state record by moving the bound and the end point on
// that side. Other kinds, and a null record, are left alone. An empty limit rectangle (no
// publication current) limits nothing.
void SetLineSegBounds(SEGMENT* seg);

// ---- Freeing ----------------------------------------------------------------------------------

// Releases what the object owns; the record itself stays where it is, its released list ids,
// link and transform references set to -1:
//   - a frame's content: a text content with its block entry, frame shape and record
//     (DeleteTextFrameContent), any other content freed in turn (listsToo and full) and its
//     record removed (DeleteFrameContentRec); the frame is redrawn;
//   - a text block that is no frame content or counterpart: its text (RemoveTextBlockText);
//   - with full and listsToo the text-wrap boundary and the transform (a group's at byte 42);
//     with full a polygon's points;
//   - always a kind-11 object's list at 60, the link record of kinds 2, 6, 9, 10, 11 and 15,
//     the data list of kinds 2, 9, 10, 11 and 15, an image's data reference, colour-engine
//     handles (released with ctx's colour profile, then 0) and data list;
//   - last the plug-ins are told that the object goes away.
//   - with full and listsToo, in the current publication, the plug-ins' private data kept for
//     the object (PrivateData.h), under every key: the record goes for good.
// A free that keeps the record (listsToo clear, as a replacement does) keeps the object's
// private data too.
// ctx null: the current publication. `seg` must stay valid across the call: nothing here
// changes the structure of the list that holds it. kErrRefused for a null seg;
// kErrServiceMissing, nothing released, without a table it needs; otherwise the first code of
// a step, which stops the rest (what was released stays released, its ids -1).
[[nodiscard]] lc::ErrCode FreeSegmentContents(PUBCONTEXT* ctx, SEGMENT* seg, bool listsToo,
                                              bool full);

// Removes the text of block `blockId` from story `storyId` in ctx's store (ctx null: the
// current publication). When the story has that one block left, the story is deleted with its
// hyperlinks (not its hyperlinks in the context of the internal clipboard), except while the
// text tool loads it (tool states 30 and 31 with the story pending). Otherwise the block's
// characters, runs and entry are deleted (StoryServices::removeBlockText) and *wasLast (when
// not null) = 1 when its entry was the story's last; else 0. A story that is not there: nothing,
// kNoErr. kErrServiceMissing, nothing changed, without the story, tools, hyperlinks or edit
// table; the story code's own codes.
[[nodiscard]] lc::ErrCode RemoveTextBlockText(PUBCONTEXT* ctx, std::int32_t storyId,
                                              std::int32_t blockId, int* wasLast);

// Deletes every object of the object list `listId` of ctx's store and the list itself: when
// the hyper-content manager refuses a change for any object (kErrHyperContentRefused) nothing
// is deleted and kErrRefused (0xFFFF) is answered. Otherwise every object but frame contents
// and counterparts loses its hyperlink, a placed graphic of kind 2 or 11 its colours, a frame
// leaves its thread freeing its content (RemoveFromThread), any other object its contents
// (FreeSegmentContents); then the list is deleted (FSDeleteList) and, when hyperlinks went, the
// hyper-content manager's pending state is reset. kErrRefused for a null ctx, kErrStoreBusy
// (nothing changed) for the context's own open page list; the first code of a step stops the
// deletion and the list stays.
[[nodiscard]] lc::ErrCode DeletePageObjectList(PUBCONTEXT* ctx, std::int16_t listId);
