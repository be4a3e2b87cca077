// The style record and the name entry of a publication's style lists, as the store, the text
// model and the generated stories read them by offset.
//
// Style record (store record type 20, 354 bytes): flags word at 0 (0x0004 removed, 0x0008 new
// since the styles were last defined), tab spec at 2, paragraph spec at 166, type spec at 258,
// the name at 296 (NUL-terminated in 32 bytes), based-on and next keys at 328 and 332, the
// record's key at 350. Name entry (type 23, 38 bytes): flags word at 0 (0x0002 a fixed entry,
// kept first and unsorted), value at 2 (a style key), name at 6 (32 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint8_t kStyleRecordType = 20;
inline constexpr std::size_t kStyleRecordSize = 354;
inline constexpr std::size_t kStyleNameAt = 296;
inline constexpr std::size_t kStyleNameSize = 32;
inline constexpr std::size_t kStyleKeyAt = 350;
inline constexpr std::uint16_t kStyleRemoved = 0x0004;
inline constexpr std::uint16_t kStyleNew = 0x0008;

inline constexpr std::uint8_t kNameEntryType = 23;
inline constexpr std::size_t kNameEntrySize = 38;
inline constexpr std::size_t kNameEntryValueAt = 2;
inline constexpr std::size_t kNameEntryNameAt = 6;
inline constexpr std::uint16_t kNameEntryFixed = 0x0002;
