// The pass that turns a store in the 4.x record layout into a store in the 5.0 layout (store A
// of the run), which the 5.x pass and then the 6.0 pass bring to the current one; and the
// converters it is made of.
//
// As in the later passes, old records are read into buffers of their own size and new ones
// built in buffers of theirs: a list whose records are not of the size the 4.x layout gives is
// refused (kErrConvListMismatch), texts are copied within their fields and terminated. The
// source store is only read.
#pragma once

#include "convert/ConvToolkit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct STOREDESC;

// Record sizes of the 4.x layout: for each type the smallest size that holds every field the
// pass reads (and the record id in the last four bytes where the type carries one).
inline constexpr std::uint16_t kDocSize4x = 1364;
inline constexpr std::uint16_t kPageSize4x = 286;
inline constexpr std::uint16_t kObjectSize4x = 60;
inline constexpr std::uint16_t kStorySize4x = 36;
inline constexpr std::uint16_t kFontSize4x = 137;
inline constexpr std::uint16_t kStyleSize4x = 336;
inline constexpr std::uint16_t kColorSize4x = 60;
inline constexpr std::uint16_t kGraphicSize4x = 174;
// An in-line graphic: a word and a byte, the embedded page object (without an id) at 4, a
// dword at 62, a word at 66 and the record id.
inline constexpr std::uint16_t kInlineGraphicSize4x = 72;
inline constexpr std::uint16_t kInlineObjectSize4x = 58;
inline constexpr std::uint16_t kTypeSpecSize4x = 30;
inline constexpr std::uint16_t kParaSpecSize4x = 82;
inline constexpr std::uint16_t kFormatWord4x = 0x8400;

// Sizes of the 5.0 records the pass writes.
inline constexpr std::uint16_t kFontSize5x = 94;
inline constexpr std::uint16_t kGraphicSize5x = 180;

// A stored copy of a placed graphic that could not be carried over: no data handler converts
// it (the code the filter manager gives for such data).
inline constexpr lc::ErrCode kErrGraphicDataLost = 28965;
// The alert of a colour name mended on opening, and its reason.
inline constexpr std::int16_t kColorNameMendedAlert = 8036;
inline constexpr std::int16_t kColorNameMendedReason = 6624;

// Fills `desc` as the description of a store in the 4.x layout (format word 0x8400, file type
// LC4): the 5.0 table with the 4.x record sizes. Codes as InitOldStoreDesc4.
[[nodiscard]] lc::ErrCode InitStoreDesc4x(STOREDESC* desc);

// The pass (ConvertPass of the driver).
[[nodiscard]] lc::ErrCode ConvertFrom4x(HSTORE source, HSTORE target);

// The 4.x line-weight code as a 5.0 width; 0 for a code without one.
[[nodiscard]] std::uint32_t LineWeightFromCode4(std::uint8_t code);

// Record converters (buffers of the old and the new record size).
[[nodiscard]] lc::ErrCode ConvertDocFields4(ConvContext* ctx, const std::uint8_t* old,
                                            std::uint8_t* rec);
void ConvertTypeSpec4(const std::uint8_t* old, std::uint8_t* rec);
void ConvertParaSpec4(const std::uint8_t* old, std::uint8_t* rec);
// The text flags: bits 0 and 1 kept, bit 2 `extra`, old bits 7-10 to bits 5-8; the other bits
// of the new word stay.
[[nodiscard]] std::uint16_t ConvertTextFlags4(std::uint16_t old, std::uint16_t now, bool extra);
// The page code (1281-1297) as the 5.0 page kind.
[[nodiscard]] std::uint16_t MapPageCode4(std::uint16_t code);
[[nodiscard]] lc::ErrCode ConvertObject4(ConvContext* ctx, const std::uint8_t* old,
                                         std::uint8_t* rec);
// The kind-specific part of a placed graphic of kind 6, 9 or 10; the placed-graphic record it
// names (target's list) takes the object's kind.
[[nodiscard]] lc::ErrCode ConvertGraphicObject4(ConvContext* ctx, const std::uint8_t* old,
                                                std::uint8_t* rec);
// A placed PostScript graphic (kind 11): its preview list, its kept EPS data (word 60, made
// from its PostScript text by the filter manager's import of EPSF) and the text itself, put in
// the placed-graphic record it names. On failure the object keeps neither list and no format.
[[nodiscard]] lc::ErrCode ConvertEpsObject4(ConvContext* ctx, const std::uint8_t* old,
                                            std::uint8_t* rec);
// The translation line just before the "%%BoundingBox" comment of PostScript text, searched in
// windows of 258 bytes each cut after its last line end (a window without one ends the search):
// *offset its start and *length the bytes up to the comment; length 0 when the line before is
// a comment, does not translate, or there is no such comment.
[[nodiscard]] lc::ErrCode FindEpsBoundingBox4(const std::uint8_t* text, std::size_t size,
                                              std::size_t* offset, std::size_t* length);
// Removes that line from `text`.
[[nodiscard]] lc::ErrCode StripEpsTranslate4(std::vector<std::uint8_t>* text);
// How the stored copy of a 4.x placed-graphic record is converted, by its graphic kind (word
// 156) and, for bitmaps, its file type code or else its file name's extension.
enum class Graphic4Format { kNone, kPict, kMetafile, kEps, kTiff, kPntg, kPcx, kBmp, kImportFilter };
[[nodiscard]] Graphic4Format GraphicFormat4(const std::uint8_t* old);
// The stored copy of a 4.x placed-graphic record as a new type-36 list of the target (*newId;
// -1 when the record has none or it cannot be carried over, which is reported).
[[nodiscard]] lc::ErrCode ConvertGraphicData4(ConvContext* ctx, const std::uint8_t* old,
                                              std::int16_t* newId);
// The story's characters, byte by byte.
[[nodiscard]] std::uint8_t MapCharacter4(std::uint8_t c);

// The list converters, in the pass's order.
[[nodiscard]] lc::ErrCode ConvertDocRecord4(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertGraphics4(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertFonts4(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertStyles4(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertColors4(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertPasteboard4(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertPages4(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertStories4(ConvContext* ctx);
[[nodiscard]] lc::ErrCode LinkTextBlocks4(ConvContext* ctx);

// Context slots of the 4.x pass. Source: the ids at 2 + 2k of the 4.x document record for
// k = 0..10. Target: the ids at 2 + 2k of the 5.0 record for k = 0..6, then 16, 20, 22, 24,
// 34 and 1362.
namespace conv4x {
inline constexpr std::size_t kSrcPages = 0, kSrcStories = 1, kSrcFonts = 2, kSrcGraphics = 3,
                             kSrcPasteboard = 4, kSrcStyles = 5, kSrcColors = 6,
                             kSrcType37 = 7, kSrcBookList = 8, kSrcType31 = 9, kSrcType32 = 10;
inline constexpr std::size_t kDstPages = 0, kDstStories = 1, kDstFonts = 2, kDstGraphics = 3,
                             kDstPasteboard = 4, kDstStyles = 5, kDstColors = 6,
                             kDstType37 = 7, kDstBookList = 8, kDstType31 = 9, kDstType32 = 10,
                             kDstType40 = 11, kDstPrint = 12;
}  // namespace conv4x
