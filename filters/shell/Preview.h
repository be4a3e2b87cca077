// The parameters dialog's live preview: a child window of class "Preview" (dialog item 1009) that
// shows part of the image filtered with the current values, fetched from the host through
// advanceState and drawn through displayPixels, with zoom buttons (items 1000 '+' and 1001 '-'),
// the zoom label (static 1010), dragging with the hand cursor, and runs that user input
// interrupts and a 25 ms timer resumes.
//
// One preview at a time, module-wide, on the host's thread. Once disabled (host without the
// callbacks, memory short, a host failure) the preview stays off for the library's life and the
// control shows a three-line message instead.
#pragma once

#include <cstdint>

#include "platform/base/PlatformTypes.h"
#include "platform/filterhost/FilterInterface.h"

namespace lc::shell {

inline constexpr int kPreviewZoomInItem = 1000;
inline constexpr int kPreviewZoomOutItem = 1001;
inline constexpr int kPreviewItem = 1009;
inline constexpr int kPreviewZoomLabelItem = 1010;
inline constexpr int kPreviewMaxZoom = 16;
inline constexpr unsigned kPreviewTimerMs = 25;
inline constexpr char kPreviewClassName[] = "Preview";

// ---- seams of the entry ----------------------------------------------------------------------
// At prepare, when the dialog will show: the bytes to add to bufferSpace (0 when disabled).
int32_t ReservePreviewMemory();
// At start before the dialog: computes the budget and asks the host for a first square of
// input; answers the host's error (0 when nothing was asked or all went well).
int16_t RequestPreviewInput();

// ---- the dialog's calls ----------------------------------------------------------------------
// Registers the "Preview" window class for the library's instance (safe to call again).
[[nodiscard]] bool RegisterPreviewClass(HINSTANCE instance);
// At WM_INITDIALOG: sets the first-paint and allowed flags, notes the dialog, starts the 25 ms
// timer and sets the zoom label.
void AttachPreview(HWND dialog);
// At the end of the dialog: stops the timer and frees the buffers.
void DetachPreview(HWND dialog);
// The '+' and '-' buttons.
void ZoomPreviewIn(HWND dialog);
void ZoomPreviewOut(HWND dialog);
// After a parameter change: re-render pending, and the preview control invalidated.
void RefreshPreview(HWND dialog);
// The dialog's message hook notes a dialog button held down; the timer waits meanwhile.
void SetPreviewButtonPressed(bool pressed);
// The timer's body (also called by the timer callback).
void PreviewTimerTick(HWND dialog);
// Paints the preview now (on WM_PAINT and from the timer).
void RenderPreview(HWND dialog);

// ---- state, for the dialog and tests -------------------------------------------------------
struct PreviewRect {
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
};

bool IsPreviewEnabled();
int32_t GetPreviewZoom();
int32_t GetPreviewStep();
int32_t GetPreviewLargestStep();
PreviewRect GetPreviewRegion();
bool IsPreviewRenderPending();
bool IsPreviewInterrupted();
int32_t GetPreviewBudget();
// The zoom label's text for a zoom and step ("%d%%" of zoom x 100 / step).
void FormatPreviewZoom(int32_t zoom, int32_t step, char* text, int bytes);
// Centres a width x height rectangle on (cx, cy) within the image, cut to multiples of step.
PreviewRect CenterPreviewRect(int32_t cx, int32_t cy, int32_t width, int32_t height,
                              int32_t step);

// Puts the preview back as a freshly loaded library has it (enabled, no buffers).
void ResetPreviewForTesting();

}  // namespace lc::shell
