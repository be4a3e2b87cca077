// The print and page settings that the settings code keeps inside the publication state
// record, as the publication store's byte-order translation hands them over for a file
// written on the platform of the other byte order.
#pragma once

#include <cstdint>

// Converts the print and page settings of one 2,474-byte publication state record from the
// other byte order, in place; `record` is the record's first byte. The settings are bytes
// 80-911: the target device, driver and port names (80, 336, 592; 256 bytes each) are
// character data, and the 64 bytes after them hold no field this program reads or writes
// (they are zero in every record it builds), so nothing there has a width to convert and the
// bytes are left as read. Null does nothing.
void ConvertPrintFields(std::uint8_t* record);
