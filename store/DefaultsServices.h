// Hooks through which the built-in defaults record reaches the subsystems above the store:
// the text model's initialisers of the default type, paragraph and tab specs, the
// printing side's target device names, and the PostScript side's process-ink defaults.
// store/ may not link those subsystems, so each registers its operation here when it starts
// (and tests register them); a null hook clears the registration.
//
//   RegisterTargetDeviceNamesHook(&GetTargetDeviceNames);      // dialogs/
//   RegisterProcessInkDefaultsHook(&GetProcessInkDefaults);    // postscript/
//
// Until a hook is registered BuildDefaultsRecord does the documented least:
// - specs: the three areas stay zero (a cleared tab spec is the correct
//   one; the type and paragraph areas are then not usable defaults);
// - target device names: "DISPLAY", "DISPLAY" and "None", as when no printer is known (the
//   same names stand in when the hook leaves the device name empty);
// - process-ink defaults: the four words stay 0.
// Registration is process-wide and meant for start-up, shutdown and tests.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

struct DEFAULTSREC;

// Fills the default type spec (38 bytes), paragraph spec (92 bytes) and
// tab spec (164 bytes) in place, each area cleared first by the hook itself.
using DefaultSpecsProc = void (*)(std::uint8_t* typeSpec, std::uint8_t* paraSpec,
                                  std::uint8_t* tabSpec);
// Fills the three 256-byte target device, driver and port names of the record.
using TargetDeviceNamesProc = void (*)(DEFAULTSREC* record);
// The four process-ink defaults (cyan, magenta, yellow, black); kNoErr, or a code with the
// outputs unchanged.
using ProcessInkDefaultsProc = lc::ErrCode (*)(std::uint16_t* cyan, std::uint16_t* magenta,
                                              std::uint16_t* yellow, std::uint16_t* black);

void RegisterDefaultSpecsHook(DefaultSpecsProc initSpecs);
void RegisterTargetDeviceNamesHook(TargetDeviceNamesProc getNames);
void RegisterProcessInkDefaultsHook(ProcessInkDefaultsProc getInkDefaults);

// The registered hooks, null while none is.
DefaultSpecsProc GetDefaultSpecsHook();
TargetDeviceNamesProc GetTargetDeviceNamesHook();
ProcessInkDefaultsProc GetProcessInkDefaultsHook();
