// The byte-order translation of stored records: the callback a publication's store
// description carries, through which the store library has every record read from a file of
// the other platform (other byte order, other bit-field order) converted before anyone sees it.
#pragma once

#include <cstdint>

// Converts, in place, `count` consecutive records of `recordType` read from a store of the
// other platform, and answers 0. `records` holds count records of the type's size in
// the extended publication record set (the set of every publication store opened with this
// callback): 16-bit fields have their bytes exchanged, 32-bit fields their four bytes
// reversed, bytes and character data stay, flag words are mirrored (bit i of the stored word
// becomes bit 15 - i) and flag words made of fields of several widths are rebuilt field by
// field. Some records get a further fix-up: font records (type 19) have impossible
// character-set and pitch bytes replaced and their names passed through the font mapping;
// layer records (type 49) with a custom colour get it reduced to one byte a component.
//
// Types 4 and 8, 10, 13, 14, 15, 22, 23, 29, 34, 35, 36, 38, 39, 42, 43, 46, and every type
// outside 4-52, are left as they are. Type 41 is a byte stream whose first two words are
// converted (as many whole words as the run holds, at most two); a run the store library
// hands over from further into its list (FSTranslateRunStart) converts only the header words
// that lie whole inside it. A null run or a count of 0
// does nothing. Fields owned by the folders above store/ are handed to their tables of
// store/Services.h: image fields of type 7 and link fields of type 16 to exchange, the print
// settings of type 24 to dialogs, a custom layer colour of type 49 to color. While the table a
// type needs is not registered the run is left untouched and kErrServiceMissing is answered,
// which the store library passes to the opener. The font mapping of type 19 is the font-mapping
// library's (platform/fontmap): when it fails, or cannot run because it is not registered,
// the names it did not map stay as they are and the answer is still 0.
//
// Nothing outside the run is read or written.
//
// Translating a run twice gives back its original bytes for types 5, 6, 7, 11, 12, 16, 17,
// 18, 20, 24, 25, 27, 28, 32, 33, 37, 40, 41, 44, 47, 48, 50, 51 and 52 (word, long and
// mirrored flag conversions are their own inverse, and the first flag word of a page object
// keeps its kind byte in place), given owners that are their own inverse. It does not for:
//   - 9 and 26: their bit-field words are rebuilt one way only;
//   - 21: its two flag words are bit-field words, and the ink-mix components are chosen by a
//     colour model that reads otherwise the second time;
//   - 45: its file and colour flag words hold fields of several bits, rebuilt one way only;
//   - 31: the directory flag that chooses the layout is read after mirroring, so the second
//     pass reads another bit (directory elements are not restored);
//   - 49: a custom colour is reduced to bytes (other colour kinds are restored);
//   - 19: only records whose character-set and pitch bytes were valid, under the identity
//     mapping, are restored;
//   - 30: only entries whose file spec held zero in the fields the conversion clears
//     are restored.
extern "C" __attribute__((visibility("default"))) std::int16_t
TranslateRecord(std::uint8_t recordType, void* records, std::uint16_t count);
