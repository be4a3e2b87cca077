// The track table: the letter-spacing amounts of the named tracks, by type size, for a font
// and style. The built-in table (resource type 301, id 114) is extended by an optional table
// file (named by string 10094) looked for beside the publication, beside the program and in
// the publication defaults' folder. Both are validated and compiled against the target device
// and the publication's font list when first needed, and kept until the font list changes.
//
//   const std::int16_t amount = GetTrackAmount(style, font, track, size);   // 0: none
//   PerMilleSplit split{};
//   if (ApplyTracking(kerning, track, style, font, size, em, &split)) ... letter spacing ...
//
// Nothing here fails loudly: no table, a damaged one or no memory only means amount 0.
#pragma once

#include "compose/PerMilleSplit.h"

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The table, the same layout in the resource, the file and (compiled) in memory; all words
// little-endian 16-bit:
//   0       2     format mark kTrackTableMark
//   then sections, each:
//   0       2     size of the whole section in bytes (even)
//   2       2     count of selector entries, then the entries
//   ..      2     count of track entries, then the entries
//   and at the end a section size of 0 and kTrackTableEnd.
// Selector entry, source form: the style word, then "device:font" NUL-terminated and padded
// with one or two zero bytes to an even length (no colon: a font alone; an empty part: any).
// Selector entry, compiled form: the style word and the font index (-1 any font).
// Track entry: the track number (byte), the point count n (byte), then n points of
// {type size, signed amount}, sizes ascending.
inline constexpr std::uint16_t kTrackTableMark = 1024;
inline constexpr std::uint16_t kTrackTableEnd = 0xBABE;
inline constexpr std::uint16_t kTrackTableType = 301;
inline constexpr std::uint16_t kTrackTableId = 114;
inline constexpr std::uint32_t kTrackFileNameString = 10094;
inline constexpr std::int8_t kNoTrack = 127;

// Style word bits of a selector while compiling: bit 15 names the device explicitly, bit 7
// marks a general entry that a device-specific one replaces.
inline constexpr std::uint16_t kTrackStyleExplicitDevice = 0x8000;
inline constexpr std::uint16_t kTrackStyleReplaced = 0x0080;
// The style bit that the section choice leaves out of the requested style.
inline constexpr std::uint16_t kTrackStyleIgnored = 0x0004;

// What compilation and the file search ask of the rest of the program. Each entry may be
// null: no target device name (only selectors without a device apply), no font list (only
// selectors without a font apply), no folders (no file is looked for).
struct TrackTableSources {
    // The name of the publication's target device (empty: none).
    std::string (*targetDeviceName)() = nullptr;
    // The index of `name` (code-page bytes) in the publication's font list, -1 when absent.
    std::int16_t (*findFontIndex)(const char* name) = nullptr;
    // The folders to look in for the table file, in order: the publication's folder (or that
    // of the last file used), the program's folder, the publication defaults' folder.
    std::vector<std::string> (*fileFolders)() = nullptr;
};
// Installs the sources and frees the table (its compiled indexes depend on them).
void SetTrackTableSources(const TrackTableSources& sources);
// The folders the table file is looked for in, in order (none without sources).
[[nodiscard]] std::vector<std::string> TrackTableFileFolders();

// Checks a source-form table of `size` bytes: the mark, every section size even and inside
// the table, every selector string and track entry inside its section, and the end mark after
// the last section. True when the table is sound.
[[nodiscard]] bool ValidateTrackTable(const std::uint8_t* data, std::size_t size);

// Compiles a validated source-form table against `device` (the target device's name, empty
// for none) and the font lookup of the sources into *out (compiled form). Selectors for
// another device, or naming a font the publication lacks, fall away, and with them sections
// left without selectors; a device-specific selector replaces a general one of the same font
// and style. False (and *out empty) when the table does not validate.
[[nodiscard]] bool CompileTrackTable(const std::uint8_t* data, std::size_t size,
                                     const std::string& device, std::vector<std::uint8_t>* out);

// Loads, validates and compiles one source: the resource table (`fromResource` true) or the
// table file. False when the source is missing, damaged or cannot be compiled (*out empty).
[[nodiscard]] bool LoadTrackTable(bool fromResource, std::vector<std::uint8_t>* out);

// Loads the table unless one is held: the resource's sections, then the file's, before one
// end mark. 0, or -1 when neither source gives a table (then every amount is 0).
std::int16_t EnsureTrackTable();
// Frees the table; the next use loads it again.
void FreeTrackTable();
// As the memory system discarding the table: it is loaded again at the next use.
void DiscardTrackTable();
// The compiled table held (empty when none), for tests.
const std::vector<std::uint8_t>& HeldTrackTable();

// The amount of `track` (thousandths of an em) for type size `size` (whole points, as the
// table's points give them) for the font and style: 0 for track kNoTrack, without a
// table, without a section that applies, or when the section has no entry for the track.
// Between two points the amount is interpolated linearly, rounded half away from zero; below
// the first and above the last point the end amounts hold.
std::int16_t GetTrackAmount(std::uint16_t style, std::int16_t fontIndex, std::int8_t track,
                            std::int16_t size);
// GetTrackAmount over a compiled table given explicitly.
std::int16_t TrackAmountIn(const std::vector<std::uint8_t>& table, std::uint16_t style,
                           std::int16_t fontIndex, std::int8_t track, std::int16_t size);

// When `manual` is not 0 or `track` is not kNoTrack: the track amount added to the manual
// amount (both in thousandths of an em), split against `em` into *out; true. Otherwise *out is
// zero and the answer false.
bool ApplyTracking(std::int16_t manual, std::int8_t track, std::uint16_t style,
                   std::int16_t fontIndex, std::int16_t size, std::int32_t em, PerMilleSplit* out);
