// Stands in for the window system's caret: one blinking caret for the process, owned by one
// window. It is a rectangle of inverted pixels in the owner's client area, drawn only while
// its hide count is 0; a thread timer of GetCaretBlinkTime() turns it on and off. Painting of
// the owner (BeginPaint to EndPaint) takes it off first and puts it back after, so that the
// repainted pixels never keep half a caret.
//
//   CreateCaret(hwnd, 0, 1, lineHeight);   // hidden until shown
//   SetCaretPos(x, top);
//   ShowCaret(hwnd);
//   ...
//   DestroyCaret();
#pragma once

#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

// Makes the caret of `hWnd` (any caret before is destroyed), `nWidth` by `nHeight` pixels
// (0: one pixel wide, the height of a line of the system font); the bitmap form is not
// kept (`hBitmap` must be 0 or 1, the grey caret, drawn as the solid one). The new caret is
// hidden (count 1) at (0, 0). FALSE for a stale window.
BOOL CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight);
// Removes the caret (its pixels first). FALSE when there is none.
BOOL DestroyCaret();
// Lowers (ShowCaret) or raises (HideCaret) the hide count of the caret of `hWnd` (0: the
// caret's own window); it is drawn at count 0. FALSE when that window owns no caret, or for
// a caret that is already shown.
BOOL ShowCaret(HWND hWnd);
BOOL HideCaret(HWND hWnd);
// Moves the caret (client coordinates of its window). FALSE when there is none.
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(POINT* lpPoint);

namespace lc::win {

// For the painting calls: the caret is taken off while `hwnd` paints.
void HideCaretForPaint(HWND hwnd);
void ShowCaretAfterPaint(HWND hwnd);
// True when the caret's pixels are inverted on the screen now (for tests).
[[nodiscard]] bool CaretDrawn();

}  // namespace lc::win
