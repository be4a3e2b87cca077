// Screen-only drawing services of the layout view: coloured and inverted lines and shapes, the
// screen text colour, greeking, page fills, off-screen buffers and the program-wide area
// buffer that makes a redraw flicker-free, the text blocks under an area, the scripts of
// character sets, and the pointer hidden while typing.
//
//   if (BeginAreaBuffer(area)) { ... }   // CurrentDrawDC() is the buffer now
//   ... draw the area (into the buffer, or straight to the screen when none could be had) ...
//   EndAreaBuffer(false, 0);             // the buffer copied onto the real DC
//
// Everything draws into CurrentDrawDC() (DrawDC.h) in device pixels, and does nothing while
// the output prints (the view table's isPrinting).
#pragma once

#include "foundation/Geometry.h"
#include "foundation/Matrix.h"
#include "platform/base/ErrCode.h"
#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"
#include "store/Segment.h"
#include "view/OffscreenImages.h"
#include "text/TextSpecs.h"

#include <cstdint>

// ---- output state ----

// Whether the current output prints (the view table's isPrinting; false without a table).
[[nodiscard]] bool IsOutputPrinting();

// ---- colours and simple shapes ----

// The last screen text colour while none has been set: colour 0xFFFF, tint 61166.
inline constexpr std::int16_t kNoScreenTextColor = -1;
inline constexpr std::int16_t kNoScreenTextTint = -4370;

// A solid line of `width` pixels in colour `colorId` at `tint` (percent; above 99 full) from
// page point `from` to `to`, each mapped by `transform` (page to page; null: none) and then
// through the view transform, drawn in copy mode. Nothing for a bad DC or while printing.
void DrawColouredLine(HDC dc, std::int16_t colorId, std::int16_t tint, std::int32_t width,
                      ShortPoint from, ShortPoint to, const FIXMATRIX* transform);
// Unless printing, fills `area` (device) with the light grey stock brush and no pen.
void FillLightGrey(HDC dc, const RECT& area);
// The text colour of `dc` from colour `colorId` at `tint` (percent), palette-relative on a
// palette display (the application palette selected); remembered as the last text colour.
// On a colour that cannot be read the text is black and the code answered.
lc::ErrCode SetScreenTextColor(HDC dc, std::int16_t colorId, std::int16_t tint);
// SetScreenTextColor only when another colour or tint is current in `dc`.
lc::ErrCode EnsureScreenTextColor(HDC dc, std::int16_t colorId, std::int16_t tint);
// The last colour and tint SetScreenTextColor set (kNoScreenTextColor / kNoScreenTextTint when
// unset); Forget makes it unset again.
void GetLastScreenTextColor(std::int16_t* colorId, std::int16_t* tint);
void ForgetScreenTextColor();
// *limit raised to at least `value`.
void RaiseAtLeast(std::int16_t* limit, std::int16_t value);
// Whether text of `spec` is shown greeked: never while printing or at 100 % and larger views
// (zoom word 256 or below); otherwise when twice its size (tenths of a point, so twips) as a
// device y length is below the greeking threshold (pixels) of the publication's preferences.
[[nodiscard]] bool IsGreeked(const lc::TypeSpec& spec);
// Fills the device rectangle of `frame` (its bounds through the view transform), or the
// ellipse of an ellipse frame, with the current brush of `dc` and no pen. With a null frame
// `area` (device) is filled. Nothing while printing.
void FillFrameInterior(const SEGMENT* frame, HDC dc, const RECT* area);
// The device bounds of `shape` drawn through the NOT raster operation: filled with no outline,
// or outlined with no fill; an ellipse as an ellipse, any other kind as its rectangle.
void InvertShapeInterior(const SEGMENT* shape);
void InvertShapeOutline(const SEGMENT* shape);
// Fills `area` (device) white with no pen.
void FillWhiteNoPen(const RECT& area);

// ---- off-screen buffers ----

// Kind 1: a monochrome buffer (the memory DC made first and the bitmap from it); any other
// kind a bitmap of the target DC's depth.
inline constexpr std::int16_t kOffscreenMono = 1;
inline constexpr std::int16_t kOffscreenColor = 0;

// One buffer, 24 bytes: its bitmap, the bitmap it replaced in its memory DC, that DC, the DC
// it is compatible with, its size and its kind.
struct OffscreenBuffer {
    HBITMAP bitmap = 0;
    HGDIOBJ replaced = 0;
    HDC dc = 0;
    HDC target = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t kind = 0;
    std::int16_t reserved = 0;
};
static_assert(sizeof(OffscreenBuffer) == 24);

// Makes a buffer of `width` x `height` (1-32767) compatible with CurrentDrawDC() (the screen
// when there is none); null when it cannot be made (nothing left behind).
[[nodiscard]] OffscreenBuffer* NewOffscreen(std::int16_t kind, std::int16_t width,
                                            std::int16_t height);
// The same into an empty record; kErrRefused for a bad size or a record in use, kErrNoMemory
// when GDI cannot make it (the record stays empty).
[[nodiscard]] lc::ErrCode InitOffscreen(OffscreenBuffer* buffer, std::int16_t kind,
                                        std::int16_t width, std::int16_t height);
// Selects the old bitmap back, deletes the bitmap and the DC and empties the record (a record
// made by NewOffscreen is deleted by DeleteOffscreen). Null or empty: nothing.
void FreeOffscreen(OffscreenBuffer* buffer);
void DeleteOffscreen(OffscreenBuffer* buffer);
// Kept as it is when the new size is not larger and the kind is the same; otherwise a new
// bitmap of the size. On failure the buffer is as it was and the code answered.
[[nodiscard]] lc::ErrCode ResizeOffscreen(OffscreenBuffer* buffer, std::int16_t kind,
                                          std::int16_t width, std::int16_t height);
// The bytes a colour buffer of the size needs on the current display, and whether a buffer of
// `area` fits the off-screen budget (OffscreenImages.h; no budget: always). When it does not,
// the area is shortened to the height that fits, or emptied when that is below
// `minimumHeight`, and false is answered.
[[nodiscard]] std::int64_t OffscreenBufferBytes(std::int32_t width, std::int32_t height);
[[nodiscard]] bool FitAreaToBudget(RECT* area, std::int32_t minimumHeight);

// ---- the area buffer ----

// Sets the area; makes (when the budget allows a buffer of its width and its height plus 10)
// or resizes the program-wide buffer and, when there is one, fills it with what the current
// DC shows of the area and makes it the current drawing DC with its viewport origin at minus
// the area's top-left, so that drawing in device coordinates lands in it. True when drawing
// goes to the buffer; false (drawing goes straight to the current DC) for an empty area, no
// current DC, the budget, or while printing.
bool BeginAreaBuffer(const RECT& area);
// Copies the buffer onto the DC it stood in for (copy operation), clipped to `shape` (device
// region of that DC) when `clipToShape`; the buffer's viewport origin is reset and the real DC
// is current again. Nothing when no area buffer is current.
void EndAreaBuffer(bool clipToShape, HRGN shape);
// Whether the area buffer is the current drawing DC.
[[nodiscard]] bool IsDrawingIntoAreaBuffer();
// Frees the program-wide buffer (ending it first when it is current).
void DiscardAreaBuffer();

// ---- page fills ----

// Fills `area` (device) with the page colour: where it meets a page of the spread on show,
// that part in the paper colour (colour 2 at full strength; white when it cannot be read),
// the rest white.
void FillPageBackground(const RECT& area);
// The same limited to `region` (device).
void FillPageRegionBackground(HRGN region, const RECT& area);
// Renders the page area (page units) into a new colour image of the publication window
// (RenderToBitmap, OffscreenImages.h, with its DC kept): the page background, the pasteboard
// and pages, and the objects (DrawPageRect), uninterrupted. kErrRefused for an empty area or
// no current publication, kErrNoMemory over the budget; *image is empty on failure. The caller
// frees it with FreeSegmentImage.
[[nodiscard]] lc::ErrCode RenderAreaImage(const ShortRect& pageArea, OffscreenImage* image);

// ---- text blocks under an area ----

// For a square-cornered box frame: false when `rect` (page) lies inside the frame shrunk by
// its line width; true otherwise (and for every other object).
[[nodiscard]] bool IsOutsideFrameInset(const SEGMENT* object, const ShortRect& rect);
// What CollectTextUnder reports besides the rectangles.
inline constexpr std::int16_t kUnderNothing = 0;
inline constexpr std::int16_t kUnderPicture = 1;   // a picture or special object was met
// Walks the object list: unites into *unionRect (left > right when empty on entry) the bounds
// of the visible (drawable) text blocks meeting `area`, and of the text of the frames meeting
// it whose text does not lie inside the frame's inset; sets *kind to kUnderPicture when a
// picture or special object meeting the area was met. The list's code on a read failure.
[[nodiscard]] lc::ErrCode CollectTextUnder(HSTORELIST list, const ShortRect& area,
                                           ShortRect* unionRect, std::int16_t* kind);
// CollectTextUnder on the page list, and on the master list when master items are shown and
// the area meets the spread. *unionRect is emptied first.
[[nodiscard]] lc::ErrCode UnionTextUnder(const ShortRect& area, ShortRect* unionRect,
                                         std::int16_t* kind);
// Sets (on) or clears the drawable flag 0x0100 of every text block of story `storyKey` in the
// page list and in the frame-content list, marking the lists changed.
[[nodiscard]] lc::ErrCode MarkStoryBlocks(std::int32_t storyKey, bool on);
// The stored bounds of the text block of story `storyKey` whose block entry is `blockKey`
// (page list first, then frame contents): 0, or -1 when there is none.
[[nodiscard]] std::int16_t FindTextBlockBounds(std::int32_t storyKey, std::int32_t blockKey,
                                               ShortRect* bounds);

// ---- scripts ----

// The script of a character set: 128 -> 1, 129 -> 3, 134 -> 25, 136 -> 2, 255 -> the system
// script; any other value (and any without bit 0x80) -> 0.
[[nodiscard]] std::int16_t ScriptOfCharset(std::uint8_t charSet);
// The script of the system font's character set becomes the system script; the screen text
// colour and the screen run drawer's fonts are forgotten.
void InitSystemScript();
// The system script (the system code page's until InitSystemScript runs).
[[nodiscard]] std::int16_t SystemScript();

// ---- the pointer while typing ----

// What RevealCursor asks of the toolbox while a story editor window is active (the story
// editor's table says so); null: nothing.
struct ScreenCursorHooks {
    // FIXME(toolbox pointer tracking): lets the toolbox end its pointer tracking; the toolbox
    // keeps none yet.
    void (*endToolboxTracking)() = nullptr;
};
void SetScreenCursorHooks(const ScreenCursorHooks& hooks);
// Hides the pointer (the show count made negative), remembers its position and captures the
// mouse for the publication window.
void ObscureCursor();
// In story-editor mode the toolbox ends its tracking; otherwise the pointer shows again (the
// show count back at zero or above) and the capture is released.
void RevealCursor();
// How many ObscureCursor calls the pointer is hidden by (0: shown by us).
[[nodiscard]] std::int16_t CursorHiddenCount();
