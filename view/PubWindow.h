// The publication windows of the program: made for the current publication when it is opened
// or created, titled, looked up and closed.
//
//   if (CreatePubWindow(mainWindow, frame) != 0) ...   // the caller reports the failure
//   SetPubWindowTitle();                               // after Save As: RetitlePubWindow
//   ClosePubWindow();                                  // the current publication's window
#pragma once

#include "view/PubView.h"

#include "foundation/Geometry.h"
#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>
#include <string>

// Program string: the title of an untitled publication, before "-n".
inline constexpr std::uint32_t kStringUntitledTitle = 10003;

// Makes the current publication's window as a child of `parent` at `frame` (parent
// coordinates), with its children laid out and the view at its scale; titles it and shows it.
// 0, or -1 when the window cannot be made (nothing is left of it).
std::int16_t CreatePubWindow(HWND parent, const RECT& frame);

// The title of the current publication's window: the file name of its store, or for an
// untitled publication string 10003 followed by "-n", n the untitled counter, increased first
// (it only grows while the program runs). Also the text of the window.
void SetPubWindowTitle();
void RetitlePubWindow();
// The title the current publication's window has now (empty without one).
[[nodiscard]] std::string PubWindowTitle();

// The current publication's view, or null.
[[nodiscard]] PubView* GetCurrentPubView();
// The view of a publication window, or null.
[[nodiscard]] PubView* FindPubView(HWND window);
// The view rectangle of the current publication's window (device units).
void GetPubViewRect(ShortRect* out);
// Closes and deletes the current publication's view and window.
void ClosePubWindow();

// The untitled counter (tests): its value, and a new start.
[[nodiscard]] std::int32_t UntitledCounter();
void ResetUntitledCounter();
