// The plain record layout of the current version (format word 0x0632), both ways: the open
// pass that brings such a store into the extended layout (0x8632), and the Save As that writes
// the open publication in it. The plain layout lacks the record types 50-52 and has shorter
// document, style, story and run records; page objects keep their size but not every field's
// place.
//
// Every converter takes its direction from the context's target version word: bit 15 set is
// plain to extended ("up"), clear is extended to plain ("down"). Records read from a file are
// read into buffers of the size their layout gives (a list of another size is refused,
// kErrConvListMismatch), and texts are copied within their fields.
//
//   HSTORE plain = 0;
//   lc::ErrCode err = BuildSaveAsPlainStore(CurrentPub().store, &plain);
#pragma once

#include "convert/Convert60.h"

#include "platform/memory/FileSpec.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::uint16_t kPlainDocSize = 2450;
inline constexpr std::uint16_t kPlainDefaultsBlockAt = 940;
inline constexpr std::uint16_t kExtendedDefaultsBlockAt = 942;
inline constexpr std::uint16_t kPlainDefaultsBlockSize = 1342;
inline constexpr std::uint16_t kExtendedDefaultsBlockSize = 1364;
inline constexpr std::uint16_t kSavingAsPlainString = 10828;
inline constexpr std::uint16_t kConvertingPlainString = 10829;

// True when the context converts plain records into extended ones.
[[nodiscard]] bool ConvertsUp(const ConvContext* ctx);

// The records (buffers of their layouts' sizes; the target is filled whole).
void PlainDocFieldsUp(const std::uint8_t* plain, std::uint8_t* extended);
void PlainDocFieldsDown(const std::uint8_t* extended, std::uint8_t* plain);
void PlainDefaultsUp(const std::uint8_t* plainBlock, std::uint8_t* extendedBlock);
void PlainDefaultsDown(const std::uint8_t* extendedBlock, std::uint8_t* plainBlock);
void PlainStyleUp(const std::uint8_t* plain, std::uint8_t* extended);
void PlainStyleDown(const std::uint8_t* extended, std::uint8_t* plain);
// A SEGMENT (258 bytes in both layouts) in the context's direction; the lists it names are
// copied into the target. kErrObjectKindUnknown for a kind no layout knows (kept as an empty
// object with bit 12 of word 0 set), else 0 or a store error.
[[nodiscard]] lc::ErrCode RelayoutSegment(ConvContext* ctx, const std::uint8_t* source,
                                          std::uint8_t* target);

// The passes: a plain store into the current layout (ConvertPass of the driver), and the
// plain store built from a store of the current layout (in *target; codes as
// BuildSaveAs60Store).
[[nodiscard]] lc::ErrCode ConvertFrom650(HSTORE source, HSTORE target);
[[nodiscard]] lc::ErrCode BuildSaveAsPlainStore(HSTORE source, HSTORE* target,
                                                bool withProgress = false);
