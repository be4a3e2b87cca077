// The miniature of the printed sheet on the Print dialog's paper page: the paper (the area the
// page is centred in), the page at the scale that prints (reduce-to-fit takes the job's own
// FitPageScale), the printer's marks, and below it the tile count or the margins left around
// the page. The marks are the crop marks, the registration marks at the middle of each side and
// the density strip, the page-information line above the page, and a glyph in the page shows
// which way up it prints. Painted into any device context; RenderTilingPreviewPng paints
// off-screen.
//
//   TilingPreviewInput in{...};
//   const TilingPreviewLayout layout = ComputeTilingPreview(in, 208, 240);
//   PaintTilingPreview(dc, in, layout);
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TilingPreviewInput {
    std::int32_t paperWidth = 0, paperHeight = 0;         // twips
    std::array<std::int32_t, 4> printable{};              // left, top, right, bottom (twips)
    std::int32_t pageWidth = 0, pageHeight = 0;           // the publication page (twips)
    double scale = 1.0;                                   // factor, 0.05-16
    bool reduceToFit = false;
    bool marks = false;
    bool marksOption = false;   // crop marks only
    bool cjkMarks = false;      // the marks' style
    bool pageInfo = false;
    bool wide = false;
    bool transverse = false;
    int tiling = 0;             // 0 off, 1 automatic, 2 manual
    std::int32_t overlap = 0;   // twips
    bool usePaperSize = true;   // centre on the paper (else on the printable area)
    bool blackPaper = false;
    bool mirrored = false;      // the page prints mirrored: so does its orientation glyph
    bool legend = false;        // the legend view (the sizes) in place of the picture
    bool credits = false;       // the credits view in place of both
};

// The view a click on the preview leads to from `mode` (0 picture, 1 legend, 2 credits): the
// credits with all three modifier keys held, else the picture and the legend in turn (the
// credits go back to the picture).
int NextTilingPreviewMode(int mode, bool credits);
// The credits view's lines: each heading followed by the names it credits.
std::vector<std::string> TilingPreviewCredits();

struct TilingPreviewLayout {
    int orientation = 0;            // 0 normal, 1 wide, 2 transverse, 3 wide on transverse
    double scale = 1.0;             // the scale that prints
    double factor = 0;              // view pixels a twip
    std::array<std::int32_t, 4> margins{};   // left, top, right, bottom (twips; may be negative)
    RECT drawing{};                 // the box the picture is drawn in
    RECT paper{};                   // view pixels
    RECT page{};
    std::int16_t tilesAcross = 0, tilesDown = 0;   // automatic tiling; 0 when it cannot tile
};

TilingPreviewLayout ComputeTilingPreview(const TilingPreviewInput& in, int viewWidth, int viewHeight);
// The preview's texts, fonts and line steps are resource strings 11430-11452: string `id`, or
// `fallback` when the resource library has none.
std::string TilingPreviewString(std::uint32_t id, const char* fallback);
// The lines of the text below the picture (code-page bytes): "N Tiles per Publication Page."
// and two more with automatic tiling, one with manual tiling, else the offset heading and the
// four margins in `unit` (foundation/Units.h).
std::vector<std::string> TilingPreviewText(const TilingPreviewInput& in,
                                           const TilingPreviewLayout& layout, std::int16_t unit);
// The legend view's lines: the paper's width and height, the printable area's, and with tiling
// the tile text, else the marking area (the page with the room the job keeps for its marks,
// turned when wide, at the scale that prints), lengths in `unit`.
std::vector<std::string> TilingPreviewLegend(const TilingPreviewInput& in,
                                             const TilingPreviewLayout& layout, std::int16_t unit);
// Where the marks of the picture lie (view pixels): the centre of the registration mark of each
// page side (left, top, right, bottom) and the page-information strip.
struct TilingPreviewMarks {
    std::array<POINT, 4> registration{};
    RECT pageInfo{};
};
TilingPreviewMarks TilingPreviewMarksOf(const TilingPreviewInput& in, const TilingPreviewLayout& layout);
// The orientation glyph's strokes in its own units (1/100 of a third of the page's smaller
// side, y down), as the page with `orientation` shows it; each stroke a polyline.
std::vector<std::vector<POINT>> OrientationGlyph(int orientation, bool mirrored);
// Paints the picture view, or the legend view, into `dc` at (0, 0).
void PaintTilingPreview(HDC dc, const TilingPreviewInput& in, const TilingPreviewLayout& layout,
                        std::int16_t unit);
// Paints the preview of `width` x `height` pixels off-screen and writes it as a PNG file.
[[nodiscard]] lc::ErrCode RenderTilingPreviewPng(const TilingPreviewInput& in, int width, int height,
                                                 std::int16_t unit, const char* path);
