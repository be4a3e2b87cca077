// The target device of the built-in defaults: the device, driver and port names that a new
// set of defaults prints to.
#pragma once

struct DEFAULTSREC;

// Fills the three 256-byte names of `record` (device at byte 80, driver at 336, port at 592),
// each NUL-terminated and zero-filled to its end, from the default printer. No default printer
// is known to this build, so the names are always those for no printer: "DISPLAY", "DISPLAY"
// and the port WIN.INI [windows] NullPort names ("None" when it names none). Null: nothing.
void InitPrinterTriple(DEFAULTSREC* record);
