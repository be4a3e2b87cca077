// The fields of placed-image and link records that the exchange code owns, as the
// publication store's byte-order translation hands them over for a file written on the
// platform of the other byte order.
#pragma once

#include "store/services/ExchangeServices.h"

#include <cstdint>

// The link code's conversion modes: byte order (kLinkConvertByteOrder, store/Services.h) is
// the only one the store asks for.

// Sets the mode in which ConvertLinkFields works until the next call; the mode is 0 (no
// conversion) until one is set.
void SetLinkConvertMode(std::uint16_t mode);
// The mode last set.
std::uint16_t GetLinkConvertMode();

// In byte-order mode, converts the link code's own fields of one 332-byte link record from
// the other byte order: the linked file's spec at 0 (the memory library's spec
// conversion, which also clears the run-time fields a file cannot carry), the flag words at
// 304 and 320 (mirrored) and the 32-bit value at 322. The fields the store converts itself
// (292-300, 306-316, 326, 328) and the bytes 318 and 319 are not touched. In any other mode,
// or for a null record, nothing is done.
void ConvertLinkFields(std::uint8_t* record);

// Converts the image fields of one 52-byte type-7 record from the other byte order: the
// 16-bit value at 46, the one field of the record beside those the store converts itself.
// Null does nothing.
void ConvertImageFields(std::uint8_t* record);
