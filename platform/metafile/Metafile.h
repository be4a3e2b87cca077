// The metafile library: plays stored metafiles into a device context of platform/win.
//
//   Format 10: the 16-bit metafile, a header of 9 words (type 1 or 2, header size 9, version
//              0x0100 or 0x0300, size in words, object count, largest record, 0) and its
//              records, optionally after the 22-byte placeable header (key 0x9AC6CDD7,
//              bounding box, units per inch).
//   Format 15: the enhanced metafile, its header record (type 1) with the signature " EMF"
//              at byte 40, then records of 32-bit type and size.
//
//   std::int32_t Interrupt(std::int32_t event, std::int32_t data) { return stop ? 29770 : 0; }
//   lc::ErrCode err = PlayMetafileBits(dc, bytes.data(), bytes.size(), Interrupt, 0);
//   // 0 played, 29770 stopped by the callback, a kErrMetafile* code for refused data
//
// Records play through the DC's current mapping: a format-10 picture's logical units are the
// DC's logical units (its own window records set the window; its viewport records are left
// out, the caller places the picture with the viewport). A format-15 picture is mapped from
// its frame onto the logical rectangle the caller names, or onto the DC's window. The DC
// comes back as it was, and every object the picture made is deleted.
//
// Damaged data is refused before anything past its end is read: a record whose size runs past
// the end or is below its header, an object index outside the object table, a point count
// that does not fit its record. What was drawn before the damaged record stays drawn.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstddef>
#include <cstdint>

// The stored formats.
inline constexpr std::uint8_t kMetafileFormatWmf = 10;
inline constexpr std::uint8_t kMetafileFormatEmf = 15;

// The interrupt callback: called with kMetafileEventProgress every kMetafileInterruptRecords
// records (and `data` as given to the player); an answer of kMetafileStop stops playback.
using MetafileInterruptProc = std::int32_t (*)(std::int32_t event, std::int32_t data);
inline constexpr std::int32_t kMetafileEventProgress = 13;
inline constexpr std::int32_t kMetafileStop = 29770;
inline constexpr int kMetafileInterruptRecords = 64;

// ---- Codes ----
inline constexpr lc::ErrCode kErrMetafileStopped = 29770;     // the callback stopped playback
inline constexpr lc::ErrCode kErrMetafileNotMetafile = 29760;  // no header of the format
inline constexpr lc::ErrCode kErrMetafileDamaged = 29761;      // a record past the end or too short
inline constexpr lc::ErrCode kErrMetafileBadObject = 29762;    // object index outside the table
inline constexpr lc::ErrCode kErrMetafileBadCount = 29763;     // a count that does not fit its record
inline constexpr lc::ErrCode kErrMetafileNoEnd = 29764;        // the data ends before the end record
inline constexpr lc::ErrCode kErrMetafileBadFormat = 29765;    // a format other than 10 and 15

// The picture's frame: for format 10 the placeable header's box (false without one); for
// format 15 the header's frame in the reference device's pixels.
[[nodiscard]] bool GetMetafileFrame(const std::uint8_t* data, std::size_t size,
                                    std::uint8_t format, RECT* out);

// Plays a format-10 metafile.
[[nodiscard]] lc::ErrCode PlayMetafileBits(HDC dc, const std::uint8_t* data, std::size_t size,
                                           MetafileInterruptProc interrupt,
                                           std::int32_t interruptData);
// Plays a format-15 metafile with its frame mapped onto `target` (logical units of dc; null:
// the DC's window origin and extent).
[[nodiscard]] lc::ErrCode PlayEnhMetafileBits(HDC dc, const std::uint8_t* data,
                                              std::size_t size, const RECT* target,
                                              MetafileInterruptProc interrupt,
                                              std::int32_t interruptData);
// Either, by format.
[[nodiscard]] lc::ErrCode PlayStoredMetafile(HDC dc, std::uint8_t format,
                                             const std::uint8_t* data, std::size_t size,
                                             MetafileInterruptProc interrupt,
                                             std::int32_t interruptData);
