// The page drawing pipeline: the paint of the publication window, the order in which master
// items and page objects are drawn, the clip at each level, one object through the
// drawing-procedure table, and the rules by which a redraw is interrupted by user input or put
// off and resumed later.
//
//   SetPubWindow(window);                       // the window registers itself
//   case WM_PAINT: return PaintPubWindow();     // in its window procedure
//   ...
//   ChangeObjects();
//   UpdatePubWindow();                          // paints what changed now, uninterrupted
//
//   DeferPubRedraw(0);                          // paints only blank their area ...
//   ... a long series of changes ...
//   DeferPubRedraw(1);                          // ... which is drawn now, all at once
//
// Chain: PaintPubWindow -> DrawPubArea -> DrawPageRect -> DrawPageSegments ->
// EngineDrawSegment. Everything draws into CurrentDrawDC() (DrawDC.h) through the view
// transform of the current publication (ViewTransform.h). Single-threaded; re-entrancy comes
// only from the messages CheckRedrawInterrupt dispatches.
#pragma once

#include "view/EngineSession.h"

#include "foundation/Geometry.h"
#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"
#include "store/Segment.h"
#include "store/services/ViewServices.h"

#include <cstddef>
#include <cstdint>

// ---- the publication window ----

// The window the pipeline paints (0: none). The publication window registers itself when it
// is made and unregisters (0) when it goes; a test registers its own window. Registering a
// window also installs CheckRedrawInterrupt as the redraw check of the graphics engine and of
// metafile playback.
void SetPubWindow(HWND window);
[[nodiscard]] HWND PubWindow();
// The main window of the program (0: none), which CheckRedrawInterrupt's final test counts
// like the publication window.
void SetMainWindow(HWND window);
[[nodiscard]] HWND RegisteredMainWindow();

// ---- state ----

// RedrawFlags bits: deferring (paints only collect their area), painting (between BeginPaint
// and EndPaint of the publication window), redraw aborted (an interrupt callback of the
// engine or of metafile playback stopped a drawing; the object loop consumes it).
inline constexpr std::uint16_t kRedrawDeferring = 0x0001;
inline constexpr std::uint16_t kRedrawPainting = 0x0002;
inline constexpr std::uint16_t kRedrawAborted = 0x0008;
[[nodiscard]] std::uint16_t RedrawFlags();
// Sets (on true) or clears the bits of `mask`. Clearing kRedrawAborted also clears the abort
// marks of the engine and of metafile playback.
void SetRedrawFlags(std::uint16_t mask, bool on);

// While nonzero CheckRedrawInterrupt answers 0 at once. Callers that must finish a drawing
// (drag images, edited-text refresh) raise it around the drawing.
[[nodiscard]] std::uint16_t RedrawNoInterruptDepth();
void RaiseRedrawNoInterrupt();
void LowerRedrawNoInterrupt();

// The tool state as the tools' table answers it; 0 while the table is not registered.
[[nodiscard]] std::int16_t ToolsToolState();

// The drawing-procedure table in use: the one DrawPageRect was given, else the screen table.
[[nodiscard]] const SegDrawProcTable& CurrentSegDrawProcs();
// Makes `table` the one in use (null: the screen table); answers the previous one, for the
// caller to put back.
const SegDrawProcTable* SetSegDrawProcs(const SegDrawProcTable* table);
// The application's screen table, filled by the exchange table's initSegDrawProcs
// (kSegDrawScreen) on first use; Refresh fills it again (after a preference change).
[[nodiscard]] const SegDrawProcTable* ScreenSegDrawProcs();
void RefreshScreenSegDrawProcs();

// The deferred region of the current publication: its resume is scheduled at idle (a thread
// timer of the window manager, which comes due only when no input or paint is waiting).
// Flush schedules it; Discard deletes the region and cancels the scheduled resume. The resume
// makes the area invalid again (no erase) and deletes the region.
void FlushDeferredRegion();
void DiscardDeferredRegion();

// ---- paint ----

// The WM_PAINT work of the publication window. 0, also when there is nothing to do (no
// window, nothing current to draw: the area is then only validated).
std::int16_t PaintPubWindow();
// Paints the pending update area now, without interruption.
void UpdatePubWindow();
// resume 0 starts deferring; resume 1 ends it and paints the union of what was put off.
// 0, or 0xFFFF when the region cannot be made (nothing changed).
std::uint16_t DeferPubRedraw(std::int16_t resume);

// Draws one device rectangle of the publication window into CurrentDrawDC(): the white
// background, the pasteboard and pages, the guides (before or after the objects), the objects
// and the selection feedback.
void DrawPubArea(const RECT* paintRect, BOOL erase);

// DrawPageRect flags (also those of DrawPageSegments).
inline constexpr std::uint16_t kDrawSelectedOnly = 0x0001;
inline constexpr std::uint16_t kDrawInvisibleToo = 0x0002;

// Draws the master items and page objects meeting the device rectangle (deviceRect2, when
// given, narrows the objects' drawing area further) with `procs` (null: the screen table).
// The result of the last DrawPageSegments pass.
std::int16_t DrawPageRect(const ShortRect* deviceRect, const ShortRect* deviceRect2,
                          const SegDrawProcTable* procs, std::uint16_t flags);
// The object loop over one object list within the page rectangles. 0 on the screen (an
// interruption does not end the walk: the objects not drawn are invalidated instead).
std::int16_t DrawPageSegments(HSTORELIST list, const ShortRect* pageRect,
                              const ShortRect* pageRect2, std::uint16_t flags);

// Draws one object over `area` (page units) through the table in use; a failed procedure or
// an engine error draws the fallback placeholder instead. 0 when drawn.
std::uint16_t EngineDrawSegment(SEGMENT* seg, const ShortRect* area);
// Draws one object at once into the publication window (an object was added): nothing while
// deferring or without a window.
void DrawNewSegment(SEGMENT* seg);
// For objects inside text: the object's slot only, without the fallback; its result.
std::uint16_t DrawSegmentWithoutFallback(SEGMENT* seg, const ShortRect* area);

// The view table's drawSegment (store/Services.h), through which the frame code draws: a
// frame's own shape (the frame wrapper of EngineDrawSegment is drawing the frame) or a frame's
// content, over the area of the object being drawn (its bounds outside the object loop).
void DrawSegmentForFrameCode(const SEGMENT* seg);

// ---- geometry ----

// The device rectangle in page units, grown by half a device pixel plus one unit on each
// side and kept inside +-(32767 - handle size).
void DeviceAreaToPageArea(const ShortRect* deviceRect, ShortRect* out);
// out = a intersected with b; nonzero when they overlap or touch (edges count as inside, as
// everywhere for ShortRect); out is then empty-valued (left > right or top > bottom) otherwise.
std::int16_t IntersectShortRects(ShortRect* out, const ShortRect* a, const ShortRect* b);

// How the engine is bound for the current view transform: its scale and page origin, screen
// drawing limited to `window`'s client area (0: unlimited).
[[nodiscard]] EngineBinding ViewEngineBinding(HWND window);

// ---- interruption (RedrawInterrupt.cpp) ----

// 1 when the redraw should stop for user input waiting in the queue, 0 to go on.
std::int16_t CheckRedrawInterrupt();

// ---- plug-in events ----

// Sent around each object drawn: before (a nonzero answer skips the object) and after.
inline constexpr std::int32_t kEventBeforeDrawSegment = 81;
inline constexpr std::int32_t kEventAfterDrawSegment = 82;

#pragma pack(push, 1)
// Their event record, 14 bytes: 0 output flag (1 printing), 2 the object's place, 10 its key.
struct DrawSegmentEventRecord {
    std::int16_t printing;
    SEGPOS pos;
    std::int32_t key;
};
#pragma pack(pop)
static_assert(sizeof(DrawSegmentEventRecord) == 14);
static_assert(offsetof(DrawSegmentEventRecord, pos) == 2 &&
              offsetof(DrawSegmentEventRecord, key) == 10);
