// Reading an EPS file for the place command: the binary header (C5 D0 D3 C6) with the offsets
// of its PostScript section and of its TIFF or metafile preview, the document structuring
// comments of the header section (%%BoundingBox and the custom colours), and the size the
// placed graphic takes from its bounding box.
//
//   EpsInfo eps;
//   if (lc::ErrCode err = ReadEpsFile(path, &eps); err != lc::kNoErr)
//       return err;                     // nothing placed
//   ShortRect rect;
//   if (EpsExtentTwips(eps, &rect) != lc::kNoErr)
//       return lc::Fail(lc::kErrRefused);
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A file that is neither PostScript nor the binary EPS form, or whose binary header names
// sections outside the file.
inline constexpr lc::ErrCode kErrEpsDamaged = 16404;

// The largest side of a placed EPS in twips: a larger one is scaled, keeping the proportions.
inline constexpr std::int64_t kEpsMaxSideTwips = 65535;

// How far into the PostScript section the header comments are looked for when the file has
// no %%EndComments: the DSC header is at the top of the file.
inline constexpr std::size_t kEpsCommentScanBytes = 64 * 1024;

// A custom colour the file names: %%DocumentCustomColors gives the names, %%CMYKCustomColor
// and %%RGBCustomColor their definitions (components 0-1).
struct EpsColor {
    std::string name;
    bool hasCmyk = false;
    double cmyk[4] = {};
    bool hasRgb = false;
    double rgb[3] = {};
};

struct EpsInfo {
    // The PostScript section: the whole file, or the part the binary header names.
    std::uint64_t psOffset = 0;
    std::uint64_t psLength = 0;
    bool binaryHeader = false;
    // The previews the binary header names (length 0: none).
    std::uint64_t wmfOffset = 0, wmfLength = 0;
    std::uint64_t tiffOffset = 0, tiffLength = 0;
    // %%BoundingBox in points: lower left x1, y1 and upper right x2, y2.
    bool hasBoundingBox = false;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::vector<EpsColor> colors;
};

// Reads what the place needs of an EPS in memory. kErrEpsDamaged for bytes that are neither
// "%!PS" nor a binary header, or a header whose sections pass the end of the data; a missing
// or unreadable bounding box is not an error here (hasBoundingBox stays false).
[[nodiscard]] lc::ErrCode ParseEps(const std::uint8_t* data, std::size_t size, EpsInfo* out);

// ParseEps over the file at `path`, reading only the header and the first kEpsCommentScanBytes
// of the PostScript section. -1 for a file that cannot be opened or is not a regular file.
[[nodiscard]] lc::ErrCode ReadEpsFile(const std::string& path, EpsInfo* out);

// The placed graphic's rectangle in twips from the bounding box: each side's size is points
// x 20; when either passes kEpsMaxSideTwips both are scaled by one factor so that the larger is
// kEpsMaxSideTwips; a size up to 32767 runs from 0, a larger one is centred on 0 (65535 from
// -32768 to 32767). -1 when there is no bounding box or it is empty (x2 <= x1 or y2 <= y1).
[[nodiscard]] lc::ErrCode EpsExtentTwips(const EpsInfo& eps, ShortRect* out);
