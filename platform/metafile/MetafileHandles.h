// The metafile library's handles: a 16-bit or an enhanced metafile held in memory by a 32-bit
// id, made from its bits, read back as bits (an enhanced one also as 16-bit bits), and deleted. The bits are checked when a handle is
// made: a 16-bit metafile's header and records (type 1 or 2, header size 9, every record's
// size at least 3 words and within the data), an enhanced one's header (type 1, " EMF" at
// byte 40, its size and its record count within the data) and records (each at least 8
// bytes, a multiple of 4 and within the data).
//
//   HENHMETAFILE emf = SetEnhMetaFileBits(size, bytes);   // 0: not an enhanced metafile
//   ENHMETAHEADER header{};
//   GetEnhMetaFileHeader(emf, sizeof header, &header);
//   std::vector<std::uint8_t> bits(GetEnhMetaFileBits(emf, 0, nullptr));
//   GetEnhMetaFileBits(emf, bits.size(), bits.data());
//   DeleteEnhMetaFile(emf);
#pragma once

#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstddef>
#include <cstdint>

using HMETAFILE = std::uint32_t;
using HENHMETAFILE = std::uint32_t;

// The enhanced metafile's header record, as stored.
struct ENHMETAHEADER {
    std::uint32_t iType;
    std::uint32_t nSize;
    RECT rclBounds;            // device pixels
    RECT rclFrame;             // hundredths of a millimetre
    std::uint32_t dSignature;  // " EMF"
    std::uint32_t nVersion;
    std::uint32_t nBytes;
    std::uint32_t nRecords;
    std::uint16_t nHandles;
    std::uint16_t sReserved;
    std::uint32_t nDescription;
    std::uint32_t offDescription;
    std::uint32_t nPalEntries;
    SIZE szlDevice;
    SIZE szlMillimeters;
};
static_assert(sizeof(ENHMETAHEADER) == 88);

inline constexpr std::uint32_t kEnhMetaSignature = 0x464D4520;   // " EMF"
// More records than this are refused: no picture the program places has them.
inline constexpr std::uint32_t kMaxEnhMetaRecords = 16u * 1024u * 1024u;

// Whether `size` bytes begin as an enhanced metafile does (type 1, " EMF" at byte 40).
[[nodiscard]] bool IsEnhMetafileBits(const std::uint8_t* data, std::size_t size);

// A handle over a copy of the bits; 0 for bits that are not a sound metafile of the kind.
[[nodiscard]] HENHMETAFILE SetEnhMetaFileBits(std::uint32_t size, const std::uint8_t* data);
[[nodiscard]] HMETAFILE SetMetaFileBitsEx(std::uint32_t size, const std::uint8_t* data);

// The bits' size with a null buffer; else the bytes copied (0 when the buffer is too small or
// the handle is unknown).
std::uint32_t GetEnhMetaFileBits(HENHMETAFILE emf, std::uint32_t size, std::uint8_t* buffer);
std::uint32_t GetMetaFileBitsEx(HMETAFILE wmf, std::uint32_t size, void* buffer);

// The enhanced metafile's picture as 16-bit metafile bits (no placeable header): SetMapMode
// `mapMode` and a window over the header's bounds first, then every record with a 16-bit
// counterpart (the window of a scaling mapping, the modes and colours, pens and brushes, stock
// ones made as objects of their own, lines, rectangles, ellipses, polygons and polylines) with
// its coordinates clamped to 16 bits; the rest is left out. With a null buffer the size; else
// the bytes copied (0 when the buffer is too small or the handle is unknown).
std::uint32_t GetWinMetaFileBits(HENHMETAFILE emf, std::uint32_t size, std::uint8_t* buffer,
                                 std::int32_t mapMode);

// The header (at most `size` bytes of it) with a null buffer its size; 0 for an unknown handle.
std::uint32_t GetEnhMetaFileHeader(HENHMETAFILE emf, std::uint32_t size, ENHMETAHEADER* header);

// False for an unknown or already deleted handle.
bool DeleteEnhMetaFile(HENHMETAFILE emf);
bool DeleteMetaFile(HMETAFILE wmf);
