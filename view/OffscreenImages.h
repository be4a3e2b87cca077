// Off-screen images: memory bitmaps, made within a memory budget, that objects are drawn into
// while they are dragged or a preview is built, and the ways they go back onto the screen.
//
//   OffscreenImage image;
//   if (lc::ErrCode err = SaveSelectionImage(window, deviceRect, &DrawMySelection, data,
//                                            &image); err != lc::kNoErr)
//       return err;                                   // no bitmap, nothing to free
//   ... BlitSavedImage(dc, image, dest, {0, 0}, 0, 0, false) while dragging ...
//   FreeSegmentImage(&image);
//
// What is drawn into a bitmap is the caller's: a drawing procedure receives the memory DC,
// whose mapping makes the window's device coordinates of the rectangle land in the bitmap
// (reduced by four when only a quarter-size bitmap could be had). The drawing pipeline hands
// its own procedure here (one object over its bounds, or every selected object meeting the
// rectangle).
//
// Memory budget. Size estimates, as the formulas below count them, are compared with the
// process-wide budget; a budget of 0 means none is set and every colour bitmap fits.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>

struct SegDrawProcTable;
struct ShortRect;

// What a drawing procedure draws into. `dc` is the memory DC, filled white; logical
// coordinates are the window's device coordinates, so `deviceRect` covers the bitmap.
// `reduction` is 1, or 4 when the bitmap is a quarter of the rectangle's size a side (the
// DC's mapping reduces GDI output; a procedure that draws by other means scales by it).
struct OffscreenTarget {
    HDC dc = 0;
    RECT deviceRect{};
    std::int32_t reduction = 1;
    bool monochrome = false;
};

// Draws into the target; a code other than kNoErr ends the rendering with that code.
using OffscreenDrawProc = lc::ErrCode (*)(const OffscreenTarget& target, void* data);

// A rendered image: its bitmap, the memory DC it is selected into (0 when none was kept),
// the window device rectangle it shows and how it was made. Freed with FreeSegmentImage.
struct OffscreenImage {
    HBITMAP bitmap = 0;
    HDC dc = 0;
    RECT deviceRect{};
    std::int32_t reduction = 1;
    bool monochrome = false;
};

// The memory budget of off-screen bitmaps; negative values are taken as 0 (no budget).
void SetOffscreenMemoryBudget(std::int32_t budget);
[[nodiscard]] std::int32_t GetOffscreenMemoryBudget();

// The off-screen DC registered for the graphics engine: the memory DC while a drawing
// procedure of RenderToBitmap runs, 0 otherwise.
[[nodiscard]] HDC GetRegisteredOffscreenDC();

// The size estimates of the bitmaps RenderToBitmap may make: colour is
// planes x ceil(width / 16) x bitsPerPixel x height x 16; monochrome is
// height x (((width & ~7) + 23) / 16) x 16. Non-positive sizes estimate 0.
[[nodiscard]] std::int64_t EstimateColorBitmapSize(std::int32_t width, std::int32_t height,
                                                   std::int32_t planes,
                                                   std::int32_t bitsPerPixel);
[[nodiscard]] std::int64_t EstimateMonoBitmapSize(std::int32_t width, std::int32_t height);

// Makes a bitmap for `deviceRect` (device coordinates of `window`; window 0: the screen):
//   - a colour bitmap of the window's kind and the rectangle's size, when its estimate fits
//     the budget or no budget is set;
//   - else, when `budgeted` or `monochromeOnly`, a monochrome bitmap ((width & ~7) + 8 wide)
//     when its estimate fits, else kErrNoMemory;
//   - else a colour bitmap of a quarter of the size a side (rounded up) when a ninth of the
//     colour estimate fits, else kErrNoMemory.
// Then fills it white and calls `draw` (when not null) with a memory DC mapped as described
// for OffscreenTarget, with that DC registered for the graphics engine and made the current
// drawing DC meanwhile (the previous current DC is put back). After
// drawing the DC's mapping is back to MM_TEXT at origin (0, 0).
// On success *image holds the bitmap, and the DC when `keepDC` (else the DC is deleted).
// On failure (an empty rectangle or a GDI failure: kErrRefused; the budget: kErrNoMemory;
// or the drawing procedure's code) *image is empty and whatever was made is deleted.
[[nodiscard]] lc::ErrCode RenderToBitmap(HWND window, const RECT& deviceRect,
                                         OffscreenDrawProc draw, void* data, bool keepDC,
                                         bool budgeted, bool monochromeOnly,
                                         OffscreenImage* image);

// The saved image of a selection at `deviceRect`: refused (kErrRefused) when width + height,
// or width + 2 x height, exceeds 32767; otherwise a colour bitmap within the budget, else a
// monochrome one, with its DC kept.
[[nodiscard]] lc::ErrCode SaveSelectionImage(HWND window, const RECT& deviceRect,
                                             OffscreenDrawProc draw, void* data,
                                             OffscreenImage* image);

// One object at `width` x `height` device pixels, with the bitmap's centre at device (0, 0):
// the drawing procedure draws the object's base rectangle centred there. The DC is kept;
// over the budget a quarter-size bitmap is made (see RenderToBitmap).
[[nodiscard]] lc::ErrCode RenderSegmentImage(HWND window, std::int32_t width,
                                             std::int32_t height, OffscreenDrawProc draw,
                                             void* data, OffscreenImage* image);

// Renders the union of `rect` and `other` (or `rect` alone when other is null or empty),
// limited to `clip` when given, with its DC kept, and answers in *offset the rectangle's
// top-left: the window position of the bitmap's (0, 0). An empty result is kErrRefused.
[[nodiscard]] lc::ErrCode RenderRectImage(HWND window, const RECT& rect, const RECT* other,
                                          const RECT* clip, OffscreenDrawProc draw, void* data,
                                          OffscreenImage* image, POINT* offset);

// Copies the image into `dc` at `dest` (logical), from `source` in the bitmap: SRCCOPY, or
// DSxn (destination xor not source) when `invert`. When a region is given (0: none) the
// copy is limited to the union of the two (device coordinates of `dc`); the DC's clip is
// as before afterwards. kErrRefused for a bad DC or an image without its DC.
[[nodiscard]] lc::ErrCode BlitSavedImage(HDC dc, const OffscreenImage& image, const RECT& dest,
                                         POINT source, HRGN clipA, HRGN clipB, bool invert);

// After an image moved from `oldArea` to `newArea` (client regions of `window`): invalidates
// their symmetric difference and, when it is not empty, repaints it at once through
// BeginPaint / EndPaint with the image copied to `dest` from `source`. Answers kNoErr also
// when there was nothing to repaint.
[[nodiscard]] lc::ErrCode RepaintBehindImage(HWND window, HRGN oldArea, HRGN newArea,
                                             const OffscreenImage& image, const RECT& dest,
                                             POINT source);

// Draws `bitmap` (not selected into any DC) with its top-left at `at` through DSxn: at its
// own size when `scale` (16.16) is 1.0, else stretched to its size x scale, each side
// rounded to nearest. kErrRefused for a bad DC or bitmap or a scale of 0 or below.
[[nodiscard]] lc::ErrCode DrawBitmapScaled(HDC dc, POINT at, HBITMAP bitmap,
                                           std::int32_t scale);

// The device-independent form of `bitmap` (not selected into any DC) at the display's
// depth, in a new global block: BITMAPINFOHEADER, the colour table (depths of 8 bits and
// below) and the bottom-up rows. The caller frees *dib with GlobalFree. On failure *dib is
// 0: kErrRefused (bad bitmap, a depth the display cannot give), kErrNoMemory (no block).
[[nodiscard]] lc::ErrCode GetBitmapDIB(HBITMAP bitmap, HGLOBAL* dib);

// ---- drawing the selection ----

// Draws, into CurrentDrawDC() through the view transform, every selected object of the
// current page (flag kSegSelected, or both group-selection bits of the second flag word) that
// meets `deviceRect`, each through EngineDrawSegment with `table` in use (null: the screen
// table); objects with kSegCounterpart (0x2000) only with `includeLocked`.
// `redrawBoxes` asks for the tab handles of text blocks, which are not drawn here yet. The
// walk's store code stops it (and is answered); kNoErr otherwise, also with no current DC or
// publication (nothing drawn).
[[nodiscard]] lc::ErrCode DrawSelectedSegments(const RECT& deviceRect,
                                               const SegDrawProcTable* table,
                                               bool redrawBoxes, bool includeLocked);

// What DrawSelectionProc draws with (null data: the screen table, locked objects left out).
struct SelectionDrawRequest {
    const SegDrawProcTable* table = nullptr;
    bool includeLocked = false;
};
// An OffscreenDrawProc: the selection meeting the target's rectangle (DrawSelectedSegments),
// with the redraw uninterruptible meanwhile.
lc::ErrCode DrawSelectionProc(const OffscreenTarget& target, void* data);

// Deletes the image's DC and bitmap and empties it. An empty image is left as it is.
void FreeSegmentImage(OffscreenImage* image);

// Drawing that goes through a memory bitmap and is shown at once when it ends (a dragged
// frame's content): BeginOffscreenDrawing makes a bitmap of the page rectangle's device area
// holding what the current drawing DC shows there, and makes it the current drawing DC (with
// the window's device coordinates); EndOffscreenDrawing copies it back onto the DC that was
// current and frees it. Pairs nest. Without a current drawing DC, or for an empty rectangle or
// one wider or taller than 8192 pixels, the drawing goes straight to the current DC.
void BeginOffscreenDrawing(const ShortRect* pageRect);
void EndOffscreenDrawing();
