// The service table of print/: print jobs and printer descriptions. How a table is registered and
// asked for is the convention of store/Services.h.
#pragma once

#include "store/services/ServiceRegistry.h"

#include <cstdint>

// One installed printer: device, driver and port names, each NUL-terminated in 256 bytes. A
// list of them ends with an entry whose first byte is 0.
struct PRINTERDEV {
    char device[256];
    char driver[256];
    char port[256];
};
static_assert(sizeof(PRINTERDEV) == 768);

struct PrintServices {
    // *list a new movable block (platform/memory) of PRINTERDEV entries ended by an empty one:
    // kNoErr, 16385 when it cannot be allocated, 16386 when it cannot be locked.
    lc::ErrCode (*getPrinterList)(std::uint32_t* list, std::int32_t value);
    // *strings a new movable block of NUL-separated display strings, one per entry of `list`,
    // ended by an empty one; *index the 0-based entry of `current` (its device name), 0 when
    // it is not in the list.
    lc::ErrCode (*buildPrinterMenuList)(std::uint32_t list, const PRINTERDEV* current,
                                        std::uint32_t* strings, std::int16_t* index);
    // Whether the program prints now: an output context is current.
    bool (*isPrinting)();
    // The system's default printer; an empty device name when none is named.
    void (*chooseDefaultPrinter)(PRINTERDEV* out);
};

[[nodiscard]] lc::ErrCode RegisterServices(const PrintServices& table);
[[nodiscard]] lc::ErrCode GetServices(const PrintServices** table);
