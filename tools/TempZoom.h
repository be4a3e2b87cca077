// The temporary zoom and the zoom-step rules it shares with the zoom tool and the View menu.
// While Ctrl and Space are held, any tool behaves as the zoom tool: a click zooms one step in
// (Ctrl+Space) or out (Ctrl+Alt+Space) about the point, and with Ctrl+Space a drag zooms to
// the dragged rectangle. Around it: the zoom cursors, the largest magnification the view
// allows and small mouse routines of the publication window's queue.
//
//   TrackTempZoom(kZoomIn);    // runs until Ctrl or Space is released
//
// The view kinds are the view's (0 = 400 % ... 5 = 25 %, 6 and 7 fits, 8 custom); a scale is
// in 1/256 of actual size, so a smaller scale is a larger magnification.
#pragma once

#include "foundation/Geometry.h"

#include <cstdint>

inline constexpr std::int16_t kZoomIn = 1;
inline constexpr std::int16_t kZoomOut = 2;

// The zoom cursors: in, out, at the end of the range.
inline constexpr std::int16_t kCursorZoomIn = 21;
inline constexpr std::int16_t kCursorZoomOut = 22;
inline constexpr std::int16_t kCursorZoomLimit = 27;

// The view kinds the zoom steps between.
inline constexpr std::int16_t kZoomKind400 = 0;
inline constexpr std::int16_t kZoomKind25 = 5;
inline constexpr std::int16_t kZoomKindCustom = 8;

// The mouse may move this many pixels on each axis and still be a click.
inline constexpr std::int16_t kZoomClickSlop = 6;

// The largest magnification's scale for a pasteboard `width` x `height` page units shown at
// `dpiX` x `dpiY`: ceil(256 / min(8, 32767 / P)), P the larger pasteboard side in pixels of the
// larger resolution; never below 32 (800 %).
[[nodiscard]] std::int16_t MaxViewScaleFor(std::int32_t width, std::int32_t height,
                                           std::int16_t dpiX, std::int16_t dpiY);
// Recomputes it for the current publication's pasteboard and the display and hands it to the
// view.
void ComputeMaxViewScale();

// The fixed view kind (0-5) next to a fit or custom view of `scale` for one step in
// `direction`; 8 when the scale is the largest magnification `minScale`. (The view's
// NearestViewKind answers the same from a kind and percent, without the largest
// magnification.)
[[nodiscard]] std::int16_t NearestZoomKind(std::int16_t scale, std::int16_t minScale,
                                           std::int16_t direction);
// The view kind one zoom step in `direction` from `kind` (already a fixed kind or 8).
[[nodiscard]] std::int16_t StepViewKind(std::int16_t kind, std::int16_t direction);
// The current page's view kind and custom reduction.
void CurrentViewKind(std::int16_t* kind, std::int16_t* percent);
// The kind the current view steps to in `direction` (fits and custom views first go to their
// nearest fixed kind); the current custom reduction in *percent.
[[nodiscard]] std::int16_t NextZoomKind(std::int16_t direction, std::int16_t* percent);

// True while the temporary zoom runs (the tool cursor is then left alone).
[[nodiscard]] bool TempZoomActive();

// The zoom cursor of `mode`: the end-of-range cursor at 25 % (out) or at the largest
// magnification (in).
void SetZoomCursor(std::int16_t mode);
// Nonzero while Ctrl and Space are both down; Alt switches *mode to out and back. Key
// messages for the publication window are taken out of the queue meanwhile.
[[nodiscard]] std::int16_t IsTempZoomHeld(std::int16_t* mode);
// Waiting: nonzero while the left button is down. Otherwise nonzero when a left-button press
// of the publication window was taken from the queue inside its client area (*point its
// client coordinates).
[[nodiscard]] std::int16_t PollZoomClick(ShortPoint* point, bool waiting);
// Takes the pending mouse moves of the publication window: nonzero when the last lies more
// than kZoomClickSlop pixels from `point` on either axis.
[[nodiscard]] std::int16_t MouseMovedBeyondSlop(ShortPoint point);
// Takes every pending mouse message of the program's queue.
void FlushMouseMessages();

// The modal temporary zoom (mode kZoomIn or kZoomOut).
void TrackTempZoom(std::int16_t mode);
// Zooms to the marquee dragged from the device point `point`.
void ZoomToDragRect(ShortPoint point);
// One zoom step about the device point `point`; the View menu's step (no recentring).
void ZoomStepAtPoint(std::int16_t mode, ShortPoint point);
void ZoomStep(std::int16_t direction);
// The view centred on the middle of the device rectangle 4 pixels to each side of `point`.
void CenterViewOnDevicePoint(ShortPoint point);
