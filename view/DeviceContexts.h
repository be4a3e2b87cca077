// The information contexts of the devices the program measures and draws for: one shared
// cache of printer information contexts with use counts, and the one "DISPLAY" context.
//
//   HDC ic = GetDeviceIC(device, driver, port);     // one use; 0 when it cannot be made
//   if (ic == 0) ... fall back to the display ...
//   ...
//   ReleaseDeviceIC(ic);                            // the last use deletes it
//
// Two publications with the same printer share one context. The current entry (the printer of
// the most recently selected target) keeps a use of its own until another target is selected.
// The display context is never counted nor deleted before shutdown.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>

struct PRINTERDEV;

inline constexpr char kDisplayDeviceName[] = "DISPLAY";

// The display information context (made on first use; 0 when it cannot be made).
[[nodiscard]] HDC GetDisplayIC();
// The context of the printer named by the three names (null reads as empty): the device
// "DISPLAY" gives the display context; a cached entry with the same names gains one use; otherwise a new
// context is made into the first free entry (or a new one). 0 when it cannot be made.
[[nodiscard]] HDC GetDeviceIC(const char* device, const char* driver, const char* port);
// As GetDeviceIC, and the result becomes the current entry: the previous current entry loses
// the use it kept (deleted with its last), and free entries at the end are trimmed.
[[nodiscard]] HDC SelectTargetIC(const char* device, const char* driver, const char* port);
// One use fewer; the last deletes the context (the block shrinks when the entry was the last).
// The display context and contexts the cache does not know are left alone.
void ReleaseDeviceIC(HDC ic);
// Calls back (device, driver, port) for every used entry whose names are not in `listed`
// (entries ended by one with an empty device name; null: none listed), except the current
// entry while it has a single use.
using DeviceICCallback = void (*)(const char* device, const char* driver, const char* port,
                                  void* data);
void ForEachOtherDeviceIC(const PRINTERDEV* listed, DeviceICCallback callback, void* data);
// Runs ForEachOtherDeviceIC over the installed printers with a callback that does nothing.
void ReleaseUnlistedPrinterICs();

// The use count of the entry holding `ic` (0 when the cache does not know it) and the number
// of entries (tests).
[[nodiscard]] std::int32_t DeviceICUseCount(HDC ic);
[[nodiscard]] std::int32_t DeviceICEntryCount();
// Deletes every context, the display's too (shutdown, tests).
void DestroyDeviceICCache();
