// The publication's target device: the printer composition measures for, or the display in
// its place when the printer cannot be opened, and the resolution the rest of the program
// measures in (a printer target in twips, 1440 to the inch; the display in its pixels).
//
//   OpenDisplayDevice();              // a publication is made current: its devices set
//   ...
//   DOCSETUP setup = ...;             // Document Setup chose another printer
//   if (lc::ErrCode err = OpenTargetDevice(&setup, 0); err != lc::kNoErr) ...
//   ...
//   CloseTargetIC();                  // the publication is released
//
// The target names live in the publication's state record (device, driver and port, 256 bytes
// each) with its resolution words (912 horizontal, 914 vertical); the target's information
// context is the publication's own (one per publication object, the application's while none
// is current).
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>

struct DOCSETUP;

// A printer that cannot be opened: the target falls back to the display.
inline constexpr std::int16_t kAlertTargetPrinter = 8016;
inline constexpr std::int16_t kReasonTargetPrinter = 6608;
// Not even the display could be opened.
inline constexpr std::int16_t kAlertNoTargetDevice = 8513;
inline constexpr std::int16_t kReasonNoTargetDevice = 5221;
// The stories could not be marked for recomposition.
inline constexpr std::int16_t kAlertRecompose = 8203;

// The current publication's target information context from its printer names; when that
// fails and the device is not "DISPLAY": the display, after alert 8016/6608, with the names set
// to "DISPLAY", "DISPLAY" and the [windows] NullPort profile string (default "None"). Then the
// font list is rebuilt for the context. 0 when not even the display can be opened.
HDC OpenTargetIC();
// Releases the target context and takes the display's in its place.
void CloseTargetIC();
// The current publication's target context (0 before OpenTargetIC).
[[nodiscard]] HDC GetTargetIC();

// Applies the printer of `setup` as the new target. Mode 1 selects it as the current target
// entry (SelectTargetIC); other modes take a context of their own and release the previous
// one. A printer that cannot be opened falls back to the display as OpenTargetIC does; when
// even that fails, alert 8513/5221 and kErrRefused. When the context changed, the target's
// map mode and resolution are set, the publication's devices follow (modes other than 1), the
// font mapping starts again and the font list is rebuilt; then, when the publication has
// stories, all of them are marked for recomposition and the spread on show recomposed
// (MarkStoriesForRecompose). A failure there shows alert 8203 with its code and changes
// nothing of the new device.
[[nodiscard]] lc::ErrCode OpenTargetDevice(const DOCSETUP* setup, std::int16_t mode);

// OpenTargetIC, then the output devices of the display and of the target as the current
// publication's view and target devices: a printer target in MM_TWIPS at 1440 units per inch,
// the display target in MM_TEXT at its pixels per inch, written to the state's resolution
// words too.
void OpenDisplayDevice();

// Drops every publication's target context (shutdown, tests).
void ForgetTargetICs();
