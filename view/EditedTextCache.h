// The image cache of the text block being edited: what lies under the block (the page, the
// pasteboard and the other objects, without the edited story's text) rendered once, so that
// typing redraws the block's area by copying the image back and drawing only the text.
//
//   SetEditedTextBlock(storyId, blockEntryId);     // editing starts in a block
//   ... on each redraw of part of the block:
//   DrawEditedArea(area, block);                    // background from the cache, then the text
//   ...
//   ClearEditedTextBlock();                         // editing ends
//
// The cached image is good while the view's zoom stamp (CurrentZoomStamp) is the one it was
// made at, its page rectangle encloses the block's and maps onto the same device rectangle
// (a scroll moves it). Everything draws into CurrentDrawDC().
#pragma once

#include "view/OffscreenImages.h"

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>

struct SEGMENT;

// The edited-text record (made on first use).
struct EditedTextState {
    OffscreenImage image{};        // the cached image (its DC kept)
    std::int32_t storyId = -1;     // the story and block entry being edited; -1 none
    std::int32_t blockId = -1;
    std::int16_t zoomStamp = 0;    // of the cached image
    bool valid = false;            // an image exists
    ShortRect pageRect{};          // the cached page rectangle
    RECT deviceRect{};             // and its device rectangle
    RECT lastDrawn{};              // the last area drawn from the cache
    std::int16_t bottomLimit = 0;  // the bottom of the block's cached area (page)
    bool usable = false;           // pageRect holds the block's area
};

// The record, or null before the first SetEditedTextBlock.
[[nodiscard]] const EditedTextState* GetEditedTextState();

// Notes the block of story `storyId` whose block entry is `blockId` as the edited one
// (nothing when it already is): its area is taken from its stored bounds on the current page
// (no block found: no block is recorded).
void SetEditedTextBlock(std::int32_t storyId, std::int32_t blockId);
// No block is edited any more: the cache is reset and the area buffer discarded.
void ClearEditedTextBlock();
// Draws `area` (device) of the view: the page background, the pasteboard and pages, the
// guides behind the objects when they are shown so, then, when `block` is the edited block,
// the cached image over the area (refreshed first), and the guides in front. Clipped to the
// area unless drawing into the area buffer; uninterrupted.
void DrawEditedArea(const RECT& area, const SEGMENT* block);
// The same limited to `region` (device); a region of 0 draws the rectangle `box`.
void DrawEditedRegion(HRGN region, const RECT& box, const SEGMENT* block);
// Frees the cached image and clears the cached rectangles (the block stays recorded).
void ResetEditedCache();
// Makes the cached image good for `block` (see above); without an image (over the budget, a
// block that cannot be converted) the rectangles are cleared. `area` is the area about to be
// drawn.
void RefreshEditedCache(const SEGMENT* block, const RECT& area);
// Copies the part of the cached image meeting `area` (device) to the current drawing DC.
void BlitEditedCache(const RECT& area);
