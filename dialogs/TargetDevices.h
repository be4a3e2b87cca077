// The target device of the built-in defaults: the device, driver and port names that a new
// set of defaults prints to.
#pragma once

struct DEFAULTSREC;

// Fills the three 256-byte names of `record` (device at byte 80, driver at 336, port at 592),
// each NUL-terminated and zero-filled to its end, from the default printer. No printer is
// known to this build, so the names are always those for no printer: "DISPLAY", "DISPLAY" and
// "None" (the port the settings name for no printer has no setting here; "None" is its
// default). Null: nothing.
void GetTargetDeviceNames(DEFAULTSREC* record);
