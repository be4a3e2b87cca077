// The installed printers and the texts the printer pop-ups show for them.
//
// This build has no printing system below it, so the printers installed are the ones the
// program's settings name: the registry key kPrinterSettingsKey under HKEY_CURRENT_USER (or,
// when that has no such key, under HKEY_LOCAL_MACHINE) holds one text value (REG_SZ) per
// printer, named by the device name, whose text is the driver name and one or more ports, each
// after a comma, the way profile-style device lists write them:
//
//   k "HKCU\software\velmo\Leafcraft65\Printers"
//   v "Proof Printer" sz "PSCRIPT5,LPT1:,FILE:"     two entries: one per port
//
// Blanks around each name are dropped. A value that is not text, that names no driver or no
// port, or whose device, driver or port name is longer than 255 bytes is not a printer this
// program can name and is left out, as is a second entry of the same device and port.
//
// The built-in "File" printer (print/PrintDevice) is always there: it follows the printers the
// settings name, unless they name device "File" on port "FILE:" themselves.
#pragma once

#include "store/SettingsKeys.h"
#include "store/services/PrintServices.h"

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <string>
#include <vector>


// The separator between device and port in a display text: program string 10018, " - " when
// the resources lack it.
inline constexpr std::uint32_t kPrinterPortSeparatorString = 10018;

// *list a new movable block (platform/memory) of PRINTERDEV entries, one per printer and port
// in the order the settings list them, then the File printer, ended by an entry of zeros; the
// caller disposes of it. No printer installed gives the File printer alone. `value` asks for no subset: every printer
// this build knows is listed. On failure *list is 0 and nothing is kept: kErrNoMemory (16385)
// when the block cannot be had, kErrLockFailed (16386) when it cannot be locked, kErrRefused
// for a null list.
[[nodiscard]] lc::ErrCode GetPrinterList(std::uint32_t* list, std::int32_t value);

// *strings a new movable block of the display texts of the entries of `list` up to its end
// entry (or the end of the block), each "device", separator, "port" and a NUL, ended by an
// empty text; the caller disposes of it. Names are read no further than their 256 bytes.
// *index the 0-based entry whose device name is current's, the first such; 0 when `current`
// is null, has an empty device name or is not listed. On failure *strings is 0, *index 0 and
// `list` unlocked as it was: kErrRefused for a null out-parameter, the code of locking `list`
// (kErrBadHandle for a block that is not one, kErrLockFailed), kErrNoMemory or kErrLockFailed
// for the texts' block.
[[nodiscard]] lc::ErrCode BuildPrinterMenuList(std::uint32_t list, const PRINTERDEV* current,
                                               std::uint32_t* strings, std::int16_t* index);

// The installed printers (GetPrinterList) with their display texts (BuildPrinterMenuList) in
// the same order; *current (may be null) the entry of `target` (null: none). Both empty when
// the list cannot be had.
struct InstalledPrinters {
    std::vector<PRINTERDEV> devices;
    std::vector<std::string> texts;
};
[[nodiscard]] InstalledPrinters ListInstalledPrinters(const PRINTERDEV* target = nullptr,
                                                      int* current = nullptr);

// The entry of `printers` a print dialog opens on for the publication's `target`: the one of
// the same device and port, else the first of the same device, else the File printer (the
// program's default while the publication names no printer it has); -1 for an empty list.
int PrinterEntryOf(const InstalledPrinters& printers, const PRINTERDEV& target);

struct DEFAULTSREC;
// The printer the publication prints to (its three target names) and the change of it.
PRINTERDEV TargetPrinterOf(const DEFAULTSREC& settings);
void StoreTargetPrinter(DEFAULTSREC* settings, const PRINTERDEV& printer);
