// The program's session with the graphics engine: starting and ending it, binding its drawing
// port to the current drawing DC with the view's matrix and clip, the version line of the
// about box, and the engine's interrupt callback.
//
//   if (StartEngineSession() != lc::kNoErr) ...        // at start-up
//   EngineBinding binding{...};                        // the view's scale and page origin
//   if (BindEngineToDC(binding) == lc::kNoErr) {
//       GPort* port = EnginePort();                   // draw lines, boxes, ellipses
//       UnbindEngineDC();
//   }
//   EndEngineSession();                                // at shutdown
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/gengine/GEngine.h"

#include <cstdint>
#include <string>

// The engine version the program needs: 1.0.26.
inline constexpr std::uint32_t kRequiredEngineVersion = 0x1001A00;
// The result of StartEngineSession when the engine made no drawing context or port.
inline constexpr lc::ErrCode kErrEngineObjectMissing = 0x4000;

// Loads the engine (version 1.0.26 at least), opens a session, its drawing context and port
// and installs the interrupt callback. The loader's or the session's error, else
// kErrEngineObjectMissing when the context or the port cannot be made, else 0. On failure
// nothing is kept: whatever was made is released and the engine unloaded. A session already
// started is kept (0).
[[nodiscard]] lc::ErrCode StartEngineSession();
// Releases the port, the context and the session and unloads the engine. Nothing without a
// session.
void EndEngineSession();

// The port of the session, null without one.
[[nodiscard]] GPort* EnginePort();
// The session's drawing context, the maker of shapes, pens and paints; null without a session.
[[nodiscard]] GDrawContext* EngineContext();

// How the port is bound: the view's scale on each axis as numerator and denominator, the
// device position of the page origin (pixels), whether the drawing goes to a printer, and
// the publication window whose client area limits screen drawing (0: no limit).
struct EngineBinding {
    std::int32_t numX = 1;
    std::int32_t denX = 2;
    std::int32_t numY = 1;
    std::int32_t denY = 2;
    std::int32_t originX = 0;
    std::int32_t originY = 0;
    bool printing = false;
    HWND window = 0;
};

// The port's matrix for `binding`: a = numX / (2 * floor(denX / 2)) and d likewise in y, each
// a rounded 16.16 division moved to 20 fraction bits, b = c = 0, translation the page origin
// (pixels x 4096). False (m untouched) when 2 * floor(den / 2) is 0 on an axis.
[[nodiscard]] bool MakeEngineViewMatrix(const EngineBinding& binding, GMatrix* m);

// Binds the port to CurrentDrawDC() (output mode while printing, else screen) with the view
// matrix and the clip: unbounded (+-32767 pixels) while printing or when the DC is the
// registered off-screen DC, else the window's client rectangle. kErrRefused without a session,
// without a current DC or for a scale MakeEngineViewMatrix refuses (the port is then left as
// it was).
[[nodiscard]] lc::ErrCode BindEngineToDC(const EngineBinding& binding);
// Unbinds the port. Nothing without a session.
void UnbindEngineDC();
// True when the port is bound to no DC (and without a session).
[[nodiscard]] bool IsEngineUnbound();

// "Velmo Graphics Engine Ver %d.%d.%d%c" of a version word: bits 24-31, 16-23 and 8-15, then
// the n-th lower-case letter for a low byte n of 1-26 (nothing for 0 or above 26).
[[nodiscard]] std::string FormatEngineVersion(std::uint32_t version);
// Adds the loaded engine's version line to `listBox` (LB_ADDSTRING); nothing when no engine
// is loaded.
void ShowEngineVersion(HWND listBox);

// ---- interruption ----

// The engine's interrupt callback. Code 1025 asks whether to go on: while the port is bound
// for the screen, when the redraw check answers 1, it answers 0 if the next queued message is
// WM_NCLBUTTONUP, WM_LBUTTONUP or WM_RBUTTONUP, else it marks the redraw aborted and answers 1
// (stop). Codes 1-512 report an engine error: the first is kept until ClearEngineError.
// Everything else (and a null code) answers 0.
[[nodiscard]] std::int32_t EngineInterruptProc(const std::int32_t* code);

// The check that decides whether user input stops a redraw (1) or not (0); null: never.
using RedrawInterruptCheck = std::int16_t (*)();
void SetRedrawInterruptCheck(RedrawInterruptCheck check);
// Says that the caller has just run the redraw check and it answered 0: the engine's next ask
// (before the first shape of the object about to be drawn) is answered 0 without running it
// again. ForgetRedrawChecked takes the note back (the object was not drawn).
void NoteRedrawChecked();
void ForgetRedrawChecked();

// Whether an interrupt marked the redraw aborted, and its clearing.
[[nodiscard]] bool EngineRedrawAborted();
void ClearEngineRedrawAborted();

// The first engine error (1-512) since the last clearing; 0 when none.
[[nodiscard]] std::int32_t EngineError();
void ClearEngineError();
