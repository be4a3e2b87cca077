// The raster preview of a placed EPS: the EPS's PostScript is interpreted by Ghostscript, run
// as a child program (an argument vector, no shell, always -dSAFER, the PostScript on its
// standard input), into a PNG with alpha; the result becomes a device-independent bitmap in
// the Windows BMP file layout, 8 bits with a 256-entry palette or 32 bits.
//
//   EpsPreviewBitmap bmp;
//   std::uint16_t code = PaintEpsPreview(source, rect, 72, 8, &bmp);   // 0 or a code below
//
// A painted pure-white pixel stays apart from the unpainted background: it is 254, 254, 254,
// the background 255, 255, 255 (8 bits: palette entry 255).
#pragma once

#include "foundation/Geometry.h"
#include "platform/image/ImageFile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline constexpr std::uint16_t kEpsPreviewNullArgument = 208;
inline constexpr std::uint16_t kEpsPreviewCancelled = 209;
inline constexpr std::uint16_t kEpsPreviewParseFailed = 210;
inline constexpr std::uint16_t kEpsPreviewNoInterpreter = 212;
inline constexpr std::uint16_t kEpsPreviewNoMemory = 213;
inline constexpr std::uint16_t kEpsPreviewOpenFailed = 16404;
inline constexpr std::uint16_t kEpsPreviewBadDepth = 0xFFFF;

// The largest preview side in pixels.
inline constexpr std::int32_t kEpsPreviewMaxSide = 16384;

// What the interpreter reads: the file, its PostScript section and its bounding box (points).
struct EpsSource {
    std::string path;
    std::uint64_t psOffset = 0;
    std::uint64_t psLength = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct EpsPreviewBitmap {
    std::int32_t width = 0;
    std::int32_t height = 0;   // rows, top first
    std::uint16_t depth = 0;   // 8 or 32
    std::uint32_t rowBytes = 0;
    // The whole bitmap file image: header, palette (8 bits), pixels.
    std::vector<std::uint8_t> dib;

    [[nodiscard]] std::uint32_t PixelOffset() const { return depth == 8 ? 1078u : 54u; }
    // The colour of pixel (x, y), red, green, blue.
    void GetRgb(std::int32_t x, std::int32_t y, std::uint8_t rgb[3]) const;
};

// The interpreter program: an absolute path, "" to look for "gs" along PATH (the default).
// A path that names no executable makes PaintEpsPreview answer kEpsPreviewNoInterpreter.
void SetEpsInterpreter(const std::string& program);
// Asked between pieces of work: true stops the interpreter (its child ended by its id) and the
// paint answers kEpsPreviewCancelled. Null: never cancelled.
void SetEpsPreviewCancelPoll(std::function<bool()> poll);

// Paints `source` scaled onto a bitmap of rect's size (right - left by bottom - top pixels)
// at `resolution` pixels per inch. 0, kEpsPreviewNullArgument (null out, empty path),
// kEpsPreviewBadDepth (depth neither 8 nor 32, before anything is started; also an empty or
// oversized rectangle), kEpsPreviewNoInterpreter, kEpsPreviewOpenFailed (the file cannot be
// read), kEpsPreviewCancelled, kEpsPreviewParseFailed (the interpreter failed or wrote no
// page), kEpsPreviewNoMemory. *out is left as it was on failure.
[[nodiscard]] std::uint16_t PaintEpsPreview(const EpsSource& source, const ShortRect& rect,
                                            std::uint16_t resolution, std::uint16_t depth,
                                            EpsPreviewBitmap* out);

// The bitmap as an Rgb image, rows top first.
[[nodiscard]] lc::image::Image EpsPreviewImage(const EpsPreviewBitmap& bitmap);
