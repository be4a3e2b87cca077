// The drawn page objects in PostScript: lines in their eight styles, boxes with their corner
// rounding, ellipses and polygons with their fills and strokes, written as calls of the shape
// operators of the main procset (its second part, G65Shape.ps). Coordinates are page units
// (twips) in the page frame (pf`65, postscript/PageDispatch.h); outlines come from the page
// display's path walk (enumSegmentPath of store/services/ViewServices.h).
//
//   std::uint16_t result = WriteSegmentPS(seg);   // one object; 0xFFFF for a bad style
#pragma once

#include "foundation/Matrix.h"
#include "platform/base/ErrCode.h"
#include "store/Segment.h"

#include <cstdint>
#include <string_view>

// The result of a writer for a line style above 7 or a fill kind above 10: nothing is drawn.
// It is the value of kErrRefused: a caller tells the two apart with HasShapeStylePS.
inline constexpr lc::ErrCode kErrBadShapeStyle = 0xFFFF;

// One stroke of a multi-line style, scaled to a line weight: its centre's offset from the
// middle of the line and its width (page units).
struct PSStrokePart {
    std::int32_t offset;
    std::int32_t width;
};
// The strokes of line style 1 to 4 at weight `weight` (page units): their count (2 or 3); 1
// for the single and dashed styles (the whole weight at offset 0); -1 for a style above 7.
[[nodiscard]] int MultiLineParts(std::uint8_t style, std::int32_t weight, PSStrokePart parts[3]);

// A dash pattern fitted to a line of `length`: the line begins and ends with a dash.
struct PSDashFit {
    std::int32_t dash;
    std::int32_t gap;   // 0: one dash, the whole line
};
[[nodiscard]] PSDashFit FitDashPattern(std::int32_t length, std::int32_t dash, std::int32_t gap);
// The dash pattern of dashed style 5 to 7 at weight `weight`, before fitting: {0, 0} for the
// other styles.
[[nodiscard]] PSDashFit StyleDashPattern(std::uint8_t style, std::int32_t weight);

// The corner radius of a box (page units) by its corner style 0-5 and line weight.
[[nodiscard]] std::int32_t PSCornerRadius(std::uint8_t corner, std::int32_t weight);

// The (mode, value) pair of a fill kind: 0 none, 1 (paper and solid), 2 a pattern 1-8;
// kErrBadShapeStyle for a fill kind above 10.
[[nodiscard]] lc::ErrCode ShapeFillPS(std::uint8_t fillKind, std::int32_t* mode,
                                      std::int32_t* value);

// A line weight as stored (1/64 page unit) in page units: rounded, at least 1 when not 0.
[[nodiscard]] std::int32_t PSLineWeight(std::uint32_t stored);

// Whether the object's line style (0-7) and fill kind (0-10) can be written.
[[nodiscard]] bool HasShapeStylePS(const SEGMENT& seg);

// A colour a shape paints: its colour index and percent (0-100), at full shade.
struct PSShapePaint {
    std::uint16_t color = 0;
    std::int16_t percent = 0;
};
// The colours a line, box, ellipse or polygon paints as WriteSegmentPS writes them: the fill
// of a filled closed shape (the paper for a paper fill), then its stroke when it has weight
// and a colour; a line's stroke when it has weight. The count (0-2); 0 for other kinds and
// for a style or fill that is not written.
[[nodiscard]] int GetShapePaintsPS(const SEGMENT& seg, PSShapePaint out[2]);

// Where a turned (rotated, skewed or flipped) object is drawn: its unturned base rectangle
// and the matrix that takes that rectangle to the page. An object without a turn keeps its
// bounds and no matrix. The transform list's code when the turn cannot be read.
struct PSObjectTurn {
    ShortRect area;
    bool turned = false;
    DMATRIX matrix{};
};
[[nodiscard]] lc::ErrCode GetPSObjectTurn(const SEGMENT& seg, PSObjectTurn* out);
// The matrix operand of the shape procset's operators: "a b c d tx ty T " for a turned
// object, "F " without a turn.
[[nodiscard]] lc::ErrCode WritePSMatrixOperand(const PSObjectTurn& turn);
// The turn concatenated to the current transform ("[a b c d tx ty] concat"); nothing
// without a turn.
[[nodiscard]] lc::ErrCode WritePSTurnConcat(const PSObjectTurn& turn);

// The clip of a frame's content to the frame's outline (a box, ellipse or polygon): a gsave,
// the outline as a path and the clip; EndFrameClipPS ends it (grestore).
[[nodiscard]] lc::ErrCode BeginFrameClipPS(const SEGMENT& frame);
[[nodiscard]] lc::ErrCode EndFrameClipPS();

// One line, box, ellipse or polygon (other kinds: nothing, 0). kErrBadShapeStyle for a bad
// style or fill (nothing written); the channel's or the colour service's code.
[[nodiscard]] lc::ErrCode WriteSegmentPS(const SEGMENT& seg);

// The line weight of a placeholder (page units).
inline constexpr std::int32_t kPlaceholderWeight = 10;
// The placeholder of a graphic that does not print: the object's bounds and both diagonals
// stroked in grey ("b1`65"); the named form ("e1`65") writes `name` (escaped, up to 63 bytes)
// inside the box's top left corner too. The channel's code.
[[nodiscard]] lc::ErrCode WritePlaceholderBoxPS(const SEGMENT& seg);
[[nodiscard]] lc::ErrCode WritePlaceholderNamedPS(const SEGMENT& seg, std::string_view name);
