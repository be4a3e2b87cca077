// Colour libraries and colour pickers: the libraries the picker Additions in the picker folder
// offer, merged into one list sorted by name, and the colours a library answers, turned into
// colour records. What an Addition answers is outside input: counts are checked against the
// bytes it gave, ink entries against the room they have, names against their field.
//
//   ColorLibraries libraries;
//   err = FindColorLibraries(folder, &libraries);
//   std::vector<ColorRecord> colours;
//   err = PickFromLibrary(libraries, k, name, cmyk, &colours);   // colours[0] the working colour
#pragma once

#include "color/ColorRecords.h"
#include "color/PickerInterface.h"

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// An answer of an Addition that cannot be taken (alert context 8520 with this reason).
inline constexpr lc::ErrCode kErrPickerEntry = 5299;
inline constexpr std::uint16_t kPickerAlertContext = 8520;
// Second flag word bit 1: the word at 174 holds the picker's word.
inline constexpr std::uint16_t kColorPickerWord = 0x0002;
// Flag bit 15: the colour's name holds "PANTONE".
inline constexpr std::uint16_t kColorBookName = 0x8000;

// One picker entry as a colour record (kind, model, values, name); kErrPickerEntry for an
// unusable entry, an unknown space or kind, or an ink mix whose inks do not fit.
[[nodiscard]] lc::ErrCode PickerEntryToRecord(const PickerEntry& entry, ColorRecord* out);
// The `count` entries of an answer of `bytes` bytes; kErrPickerEntry (and *out empty) when the
// count is 0 or more than the bytes hold, or when any entry cannot be taken.
[[nodiscard]] lc::ErrCode ReadPickerEntries(const std::uint8_t* entries, std::size_t bytes,
                                            std::uint32_t count, std::vector<ColorRecord>* out);

struct ColorLibrary {
    std::string name;
    std::string libraryFile;    // in the picker folder
    std::string additionPath;   // the Addition's full path
    std::uint32_t data = 0;
};
using ColorLibraries = std::vector<ColorLibrary>;

// Every library the Additions ("*.add") of `folder` offer, sorted by name; a name met again
// takes the later Addition's, unless that Addition is "Huebox.add". An Addition that cannot be
// loaded or answers an error offers none.
[[nodiscard]] lc::ErrCode FindColorLibraries(const std::string& folder, ColorLibraries* out);

// Library `library`'s Addition asked for a colour (mode 1) with the current name and CMYK;
// its entries as records (the first becomes the working colour).
[[nodiscard]] lc::ErrCode PickFromLibrary(const std::string& folder, const ColorLibrary& library,
                                          const char* name, const std::uint16_t cmyk[4],
                                          std::vector<ColorRecord>* out);

// The callback handed to the Additions.
std::int16_t CPCallback(std::uint32_t selector, const void* input, void* output);
// The value the host answers to query 2001 of selector 7.
inline constexpr std::int32_t kPickerHostId = 0x4C433635;
