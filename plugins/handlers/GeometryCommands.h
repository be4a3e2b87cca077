// The object geometry commands of scripts and plug-ins, as the control palette changes the
// selection: move a reference point to a place or by an offset, drag it (resize), scale, rotate,
// skew and flip about it, and set the visible part of a placed item.
//
//   moverefpoint 1 50 60          reference point (plug-in code 0-8), x, y from the zero point
//   moveby -100 50                by twips
//   dragrefpoint 8 90 80          the bottom right corner dragged there (one object)
//   resize 8 90 80 0 0            the same, a group too
//   scale 8 2000 1000 0 0         by per-mille factors about the opposite point
//   rotate 1 45                   degrees (thousandths inside) about the reference point
//   skew 1 20
//   flip 1 1                      1 left-right, 2 top-bottom, 0 nothing
//   setcontentcrop KEY l t r b    a placed item's visible part, kept inside the item
//   setpolygonpoints 3 10 10 40 10 25 40   the selected polygon's vertices (x, y pairs from the
//                                 zero point; a point repeating the one before is dropped)
//
// Plug-in reference codes: 0 middle left, 1 centre, 2 middle right, 3 top centre, 4 bottom
// centre, 5 top left, 6 bottom left, 7 top right, 8 bottom right.
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>

inline constexpr std::int16_t kCmdResize = 906;
inline constexpr std::int16_t kCmdScale = 907;
inline constexpr std::int16_t kCmdFlip = 928;
inline constexpr std::int16_t kCmdSkew = 929;
inline constexpr std::int16_t kCmdRotate = 934;

// The tools' reference code (handle code) of plug-in code 0-8; -1 for another.
[[nodiscard]] std::int16_t MapRefPointCode(std::int16_t pluginCode);
// How far the handle of `code` moves when the rectangle is scaled by per-mille factors about
// the opposite point: dx = +-W * (fx - 1000) / 1000 rounded half away from zero, negative for
// the left edge (codes 0, 16, 32), and likewise dy for the top edge (0, 2, 4); 2 and 34 leave
// dx 0, 16 and 20 dy. False for a code outside the nine.
bool ScaleDeltas(std::int16_t code, const ShortRect& rect, std::int32_t fx, std::int32_t fy,
                 std::int32_t* dx, std::int32_t* dy);
// The offsets from the handle of `code` to (x, y), on the axes the handle moves along. False
// for the centre (38), which no drag moves, and for a code outside the nine.
bool PointDeltas(std::int16_t code, const ShortRect& rect, std::int32_t x, std::int32_t y,
                 std::int32_t* dx, std::int32_t* dy);
// A visible rectangle asked by a script (32-bit edges) kept inside the item's full rectangle.
[[nodiscard]] ShortRect ClampCropRect(std::int32_t left, std::int32_t top, std::int32_t right,
                                      std::int32_t bottom, const ShortRect& full);

lc::ErrCode CmdMoveRefPoint(CMDCONTEXT* c);
lc::ErrCode CmdMoveBy(CMDCONTEXT* c);
lc::ErrCode CmdDragRefPoint(CMDCONTEXT* c);
lc::ErrCode CmdResizeOrScale(CMDCONTEXT* c);
lc::ErrCode CmdTransformSelection(CMDCONTEXT* c);
lc::ErrCode CmdSetContentCrop(CMDCONTEXT* c);
lc::ErrCode CmdSetPolygonPoints(CMDCONTEXT* c);
