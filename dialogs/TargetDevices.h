// The target device of the built-in defaults: the device, driver and port names that a new
// set of defaults prints to.
#pragma once

struct DEFAULTSREC;

// Fills the three 256-byte names of `record` (device at byte 80, driver at 336, port at 592),
// each NUL-terminated and zero-filled to its end, from the default printer the print services
// name. Without one (or without those services) the names for no printer: "DISPLAY",
// "DISPLAY" and the port WIN.INI [windows] NullPort names ("None" when it names none). Null:
// nothing.
void InitPrinterTriple(DEFAULTSREC* record);

// Makes the printer `record` names (device at byte 80, driver at 336, port at 592) one the
// printer list of the print services has: an entry of the same driver (compared without
// case) with the same device and port leaves it as it is; else it takes the port of the first
// entry of the same driver and device, else the device and port of the first entry of the
// same driver. With none of them, or no driver named, the names become strings 10067, 10066
// and 10022 (device, driver, port), then the device and port of the first entry of that
// driver, else all three names of the first entry. Nothing changes when the list cannot be
// had or for null; names of the list are read no further than their 256 bytes.
void MatchPrinterToList(DEFAULTSREC* record);
