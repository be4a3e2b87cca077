// The view transform of the front publication's layout view: every page coordinate that
// reaches the screen and every mouse position that reaches the page passes through it. It is
// kept in the current publication's state (DocumentState::view), so switching publications
// switches it; every conversion reads the current one.
//
//   ViewRecord record{96, 96, 1440, 1440, 512, 40, 30};   // 96 dpi at 50 %, page origin (40, 30)
//   if (SetViewTransform(record)) {
//       ShortRect device{};
//       PageRectToDevice(&seg->bounds, &device);
//   }
//
// Page units are twips (1/1440 inch); device units are pixels of the publication window (or
// printer units while printing, when the transform is 1:1).
#pragma once

#include "foundation/Geometry.h"
#include "store/PageRecords.h"

#include <cstdint>

// The input of SetViewTransform: the display's pixels per inch on each axis, the page units
// per inch (1440), the zoom (1/256: 256 = 100 %) and the device position of page point (0, 0).
struct ViewRecord {
    std::int16_t numX;
    std::int16_t numY;
    std::int16_t denX;
    std::int16_t denY;
    std::int16_t zoom;
    std::int16_t originX;
    std::int16_t originY;
};
static_assert(sizeof(ViewRecord) == 14);

// The current transform (of the current publication's state).
[[nodiscard]] const ViewTransform& CurrentViewTransform();
[[nodiscard]] std::int16_t CurrentZoomStamp();

// Sets all eleven fields and the zoom stamp from the record: the zoom scales the page units,
// each axis's ratio is reduced to 16-bit terms. 1, or 0 (nothing changed) when numX, numY,
// denX, denY or zoom is 0.
[[nodiscard]] std::int16_t SetViewTransform(const ViewRecord& record);
// num / den reduced to 16-bit terms on both axes at zoom 256; printing sets 2, 2, 0, 0.
void SetViewRatio(std::uint32_t num, std::uint32_t den, std::int16_t originX,
                  std::int16_t originY);
void SetPlainViewTransform(std::int16_t num, std::int16_t den, std::int16_t originX,
                           std::int16_t originY);
// Replaces the origin; answers the previous one (x in the low word, y in the high word).
std::uint32_t SetViewOrigin(std::int16_t originX, std::int16_t originY);
// Reduces a : b to 16-bit terms (common divisor, then halving while a term exceeds 65535;
// small odd terms doubled).
void ReduceRatio16(std::uint32_t a, std::uint32_t b, std::uint16_t* outA, std::uint16_t* outB);

// Conversions (x by the x terms, y by the y terms).
[[nodiscard]] std::int16_t PageToDeviceX(std::int16_t v);
[[nodiscard]] std::int16_t PageToDeviceY(std::int16_t v);
[[nodiscard]] std::int16_t LongPageToDeviceX(std::int32_t v);
[[nodiscard]] std::int16_t LongPageToDeviceY(std::int32_t v);
// Clamped to -32767..32767.
[[nodiscard]] std::int16_t DeviceToPageX(std::int16_t v);
[[nodiscard]] std::int16_t DeviceToPageY(std::int16_t v);
[[nodiscard]] std::int32_t DeviceToPageXLong(std::int16_t v);
[[nodiscard]] std::int32_t DeviceToPageYLong(std::int16_t v);
// Lengths (no origin).
[[nodiscard]] std::int32_t PageToDeviceDistX(std::int16_t v);
[[nodiscard]] std::int32_t PageToDeviceDistY(std::int16_t v);
[[nodiscard]] std::int32_t DeviceToPageDistX(std::int16_t v);
[[nodiscard]] std::int32_t DeviceToPageDistY(std::int16_t v);
[[nodiscard]] std::int16_t ScaleToDeviceX(std::int32_t v);
[[nodiscard]] std::int16_t ScaleToDeviceY(std::int32_t v);
[[nodiscard]] std::int32_t ScaleToDeviceXLong(std::int32_t v);
[[nodiscard]] std::int32_t ScaleToDeviceYLong(std::int32_t v);
[[nodiscard]] std::int32_t ScaleToPageX(std::int32_t v);
[[nodiscard]] std::int32_t ScaleToPageY(std::int32_t v);
// Points and rectangles; in and out may be the same object.
void PagePointToDevice(const ShortPoint* in, ShortPoint* out);
void DevicePointToPage(const ShortPoint* in, ShortPoint* out);
void PageRectToDevice(const ShortRect* in, ShortRect* out);
void DeviceRectToPage(const ShortRect* in, ShortRect* out);
void PageVectorToDevice(const ShortPoint* in, ShortPoint* out);
void PageRectToDeviceDist(const ShortRect* in, ShortRect* out);
// rect mapped from the frame `from` onto the frame `to` (halves away from zero; a source frame
// of zero width or height counts as 1); the 16-bit form clamps left/top at -32767 and
// right/bottom at 32767.
void MapRectBetween(const ShortRect* rect, ShortRect* out, const ShortRect* from,
                    const ShortRect* to);
void MapLongRectBetween(const LongRect* rect, LongRect* out, const LongRect* from,
                        const LongRect* to);
