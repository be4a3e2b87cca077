// The screen run drawer: one run of a line image drawn into the current drawing DC, plain,
// turned with its text block (a rotated font, glyph bitmaps through the block's matrix, or a
// run bitmap drawn through it), set vertically, underlined and struck through; the screen
// text context it draws in, and the run and object drawers of the screen's text drawing
// device (TextBlockServices.h, ScreenTextDevice).
//
//   BeginScreenText(CurrentDrawDC());           // optional: one set-up for many runs
//   DrawScreenRun(image, run, firstSlot, x, y, block);
//   EndScreenText();
//
// Coordinates. x and y are device pixels of the block's unturned text: for a block without a
// transform the window's device pixels; for a transformed block the space whose points the
// block's device matrix (GetSegDeviceMatrix) maps onto the window. A vertical line (image flag
// kLineImageVertical) is composed as a horizontal one and turned a quarter clockwise about its
// first character when its block has no transform of its own.
#pragma once

#include "compose/LineImage.h"

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "text/TextSpecs.h"

#include <cstdint>

struct SEGMENT;
class FontObject;

// ---- the screen text context ----

// What drawing text into one DC keeps between runs: the DC's state saved by BeginScreenText,
// and the run font in use (one use of its font object held) with the type it was made for.
struct ScreenTextDrawer {
    HDC dc = 0;
    int savedState = 0;          // SaveDC depth (0: nothing saved)
    FontObject* font = nullptr;  // the display font of `spec`, one use held
    lc::TypeSpec spec{};         // the type the font was made for (colour fields ignored)
    bool hasSpec = false;
};

// Saves `dc`, selects the screen text font and the application palette (palette displays),
// white background, transparent mode, the last text colour when one is set, no character
// extra, baseline alignment, and makes a drawer for it current. A drawer already current is
// ended first. Null for a DC of 0.
ScreenTextDrawer* BeginScreenText(HDC dc);
// Restores the DC and deletes the drawer (its font use released). Nothing when none is
// current.
void EndScreenText();
// The current drawer, or null.
[[nodiscard]] ScreenTextDrawer* GetScreenTextDrawer();
// Makes the run's display font (GetDisplayFont) current in the drawer's DC when its spec
// differs from the last one, and sets the text colour when the run's colour or tint differs
// from the last one. kErrNoMemory (nothing selected) when no font can be had for the type.
[[nodiscard]] lc::ErrCode SelectScreenRunFont(ScreenTextDrawer* drawer, const LineImageRun& run);

// ---- drawing methods ----

// How a run of a transformed block is drawn.
enum class ScreenRunMethod : std::int16_t {
    Plain = -1,        // no transform: ExtTextOutA with the advances
    Rasteriser = 0,    // the font rasteriser client draws it
    RotatedFont = 1,   // a copy of the font turned by the block's rotation
    GlyphBitmaps = 2,  // every glyph rendered through the block's matrix
    RunBitmap = 3,     // the run drawn unturned into a bitmap, the bitmap through the matrix
    UnitBitmaps = 4,   // method 3 one character at a time
};

// The device matrix of a block: x' = a x + c y + tx, y' = b x + d y + ty, and the angles it
// was built from (thousandths of a degree; positive turns anticlockwise on the screen).
struct ScreenRunTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    std::int32_t rotation = 0;
    std::int32_t skew = 0;
    bool flip = false;
};

// What the choice reads of the run's font.
struct ScreenRunFontTraits {
    bool outline = true;          // TrueType, vector or device font
    bool underlineOrStrike = false;
    std::int32_t pixelHeight = 0; // the font's cell height on the device
};

// The first method that fits (see ScreenText.cpp): the rasteriser when it runs and takes the
// DC; a bitmap font: 3 (4 when printing); skewed and turned: 3; no skew and no flip: 1;
// underlined or struck: 3; an outline font above 24 pixels: 2; else 3. Vertical text turns
// 0, 2 and 3 into 4.
[[nodiscard]] ScreenRunMethod ChooseScreenRunMethod(const ScreenRunTransform& transform,
                                                    const ScreenRunFontTraits& font,
                                                    bool vertical, bool printing,
                                                    bool rasteriserTakesDC);

// ---- the run drawer ----

// The screen's TextRunDrawer (compose/TextDrawCallbacks.h): draws the run's slots from
// `firstSlot` (a slot index of the image, at or after the run's first) to the run's end with
// the character at firstSlot at (x, y) on its baseline, through `textBlock`'s transform when
// it has one. Answers the slots it covered (also for a fixed-space run, which draws nothing,
// and for a run skipped because its font or bitmap could not be made); 0 for a bad run.
std::int32_t DrawScreenRun(LineImageHeader* image, std::int32_t run, std::int32_t firstSlot,
                           std::int32_t x, std::int32_t y, const SEGMENT* textBlock);
// The same with the block's transform given (null: none); `method` (may be null) gets the
// method used.
std::int32_t DrawScreenRunWith(LineImageHeader* image, std::int32_t run, std::int32_t firstSlot,
                               std::int32_t x, std::int32_t y,
                               const ScreenRunTransform* transform, ScreenRunMethod* method);
// The block's device matrix through the current view; false for a block without a transform
// (or one that cannot be read).
[[nodiscard]] bool GetScreenRunTransform(const SEGMENT* textBlock, ScreenRunTransform* out);

// The screen's AnchoredObjectDrawer: the object through the drawing pipeline over its bounds.
lc::ErrCode DrawScreenAnchoredObject(SEGMENT* object);

// Deletes the turned and plain copies of run fonts made so far (made again when needed).
void ResetScreenRunFonts();
