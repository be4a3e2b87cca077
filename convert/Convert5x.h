// The pass that turns a store in the 5.x record layout (a 5.x publication, or the 5.0-layout
// store a 4.x conversion made) into a store in the 6.0 layout, which the 6.0 pass then brings
// to the current one; and the converters it is made of.
//
// As in the 6.0 pass, old records are read into buffers of their own size and new ones built
// in buffers of theirs: a list whose records are not of the size the 5.x layout gives is
// refused (kErrConvListMismatch), texts are copied within their fields and terminated, and a
// page record's guide counts are cut to its guide area.
#pragma once

#include "convert/ConvToolkit.h"

#include <cstddef>
#include <cstdint>

// Record sizes of the 5.x layout.
inline constexpr std::uint16_t kDocSize5x = 1376;
inline constexpr std::uint16_t kPageSize5x = 290;
inline constexpr std::uint16_t kObjectSize5x = 78;
inline constexpr std::uint16_t kStorySize5x = 40;
inline constexpr std::uint16_t kStyleSize5x = 346;
inline constexpr std::uint16_t kLinkSize5x = 180;
inline constexpr std::uint16_t kColorSize5x = 86;
inline constexpr std::uint16_t kColorSize60 = 210;
inline constexpr std::uint16_t kPrintSize5x = 494;
inline constexpr std::uint16_t kType37Size5x = 64;
inline constexpr std::uint16_t kType37Size60 = 562;
inline constexpr std::uint16_t kCompositionSize = 72;
inline constexpr std::uint16_t kInlineGraphicSize5x = 114;
inline constexpr std::uint16_t kTypeSpecSize5x = 34;
inline constexpr std::uint16_t kParaSpecSize5x = 88;

// A 5.x page record's guide area: 40 words from offset 200, counted by words 20 and 22.
inline constexpr std::size_t kGuideArea5xOffset = 200;
inline constexpr std::size_t kGuideArea5xWords = 40;

// The file reference a 5.x link record holds (142 bytes): the file-type code at 0, the
// file's name (NUL-terminated within its field) at 14. Converted, the name becomes a path in
// the folder of the publication being opened.
inline constexpr std::size_t kOldSpecSize = 142;
inline constexpr std::size_t kOldSpecNameAt = 14;

// The name prefix of a 5.0 composition set and the prefix a converted one gets before it.
inline constexpr std::uint8_t kCompositionMarker[5] = {0x8B, 0x6C, 0x82, 0xDF, 0x2D};
inline constexpr std::uint8_t kCompositionPrefix[10] = {0xA5, 0x35, 0x2E, 0x30, 0x4A,
                                                        0x8C, 0xDD, 0x8A, 0xB7, 0x2F};

inline constexpr std::uint16_t kMasterNameString5x = 11309;
inline constexpr std::uint16_t kNoColorNameString = 10385;

// The pass (ConvertPass of the driver).
[[nodiscard]] lc::ErrCode ConvertFrom5x(HSTORE source, HSTORE target);

// The 5.x fill code of a box or a run as the 6.0 code and tint (percent).
struct FillCode5x {
    std::uint8_t code;
    std::uint16_t tint;
};
[[nodiscard]] FillCode5x MapFillCode5x(std::uint8_t code);

// Record converters (buffers of the old and the new record size).
[[nodiscard]] lc::ErrCode ConvertDocFields5x(ConvContext* ctx, const std::uint8_t* old,
                                             std::uint8_t* rec);
void ConvertTypeSpec5x(const std::uint8_t* old, std::uint8_t* rec, bool withCjk);
void ConvertParaSpec5x(const std::uint8_t* old, std::uint8_t* rec, bool withCjk);
// The page record (and the page of a master-page record at rec + 36); reports
// (kErrConvListMismatch) guide counts that pass the guide area and copies only the words
// inside it, with the counts cut to match. Does not make the object list.
[[nodiscard]] lc::ErrCode ConvertPageFields5x(ConvContext* ctx, const std::uint8_t* old,
                                              std::uint8_t* rec, bool master,
                                              std::uint16_t pageNumber);
// A page object (78 bytes) into the 136 of the 6.0 layout, with a new object key of the
// target at 132 (the 5.x layout keeps none); kinds without a rule stay, marked deleted
// (kErrObjectKindUnknown).
[[nodiscard]] lc::ErrCode ConvertObject5x(ConvContext* ctx, const std::uint8_t* old,
                                          std::uint8_t* rec);
// A composition set: copied, a name with the 5.0 marker kept behind the converted prefix
// (cut to the field and terminated).
void ConvertCompositionSet5x(const std::uint8_t* old, std::uint8_t* rec);
[[nodiscard]] lc::ErrCode ConvertLinkRecord5x(ConvContext* ctx, const std::uint8_t* old,
                                              std::uint8_t* rec);
void ConvertColorRecord5x(const ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec,
                          std::uint32_t index);
void ConvertPrintRecord5x(const ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec);

// The list converters, in the pass's order.
[[nodiscard]] lc::ErrCode ConvertDocRecord5x(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertType37List5x(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertLinks5x(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertColors5x(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertStyles5x(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertPasteboard5x(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertPages5x(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertStories5x(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertPrintSettings5x(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertObjectList5x(ConvContext* ctx, std::int16_t oldId,
                                              std::int16_t newId);

// Context slots of the 5.x pass. Source: the ids at 2 + 2k of the 5.x document record for
// k = 0..11, then 34 and 1362. Target: the ids at 2 + 2k of the 6.0 record for k = 0..16, then
// 2414.
namespace conv5x {
inline constexpr std::size_t kSrcPages = 0, kSrcStories = 1, kSrcFonts = 2, kSrcLinks = 3,
                             kSrcPasteboard = 4, kSrcStyles = 5, kSrcColors = 6,
                             kSrcType37 = 7, kSrcCompositions = 8, kSrcBookList = 9,
                             kSrcType31 = 10, kSrcType32 = 11, kSrcType40 = 12,
                             kSrcPrint = 13;
inline constexpr std::size_t kDstPages = 0, kDstMasters = 1, kDstStories = 2, kDstFonts = 3,
                             kDstLinks = 4, kDstPasteboard = 5, kDstStyles = 6,
                             kDstColors = 7, kDstInks = 8, kDstCms = 9, kDstType37 = 12,
                             kDstCompositions = 13, kDstPrint = 17;
}  // namespace conv5x
