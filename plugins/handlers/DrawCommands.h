// The drawing and grouping commands of scripts and plug-ins: a line, a box, an ellipse or a
// polygon drawn on the current page from two corners, as the drawing tools draw them, and the
// Element menu's group and ungroup.
//
//   line 1 1 3 2                  corners (x1, y1, x2, y2) from the ruler zero point
//   box 1 1 3 2
//   oval 1 1 3 2
//   polygon 1 1 3 2 1             and a frame flag (1: an empty frame; anything else none)
//   group
//   ungroup
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>

// The command ids of the four shapes.
inline constexpr std::int16_t kCmdDrawLine = 800;
inline constexpr std::int16_t kCmdDrawBox = 801;
inline constexpr std::int16_t kCmdDrawEllipse = 802;
inline constexpr std::int16_t kCmdDrawPolygon = 803;

// A new object of `kind` (3 line, 4 box, 5 ellipse, 12 polygon) from page point `first` to
// `second`, built from the drawing defaults and kept to the drag's minimum size and the
// pasteboard as the tool's drag keeps it; with `frame` (not a line) an empty frame. The
// selection is cleared, the object stored selected, *toolState and the toolbox button take the
// shape tool's acting state, *key (when given) the new object's key. The store's code, nothing
// added; kErrRefused for another kind.
[[nodiscard]] lc::ErrCode CreateDrawnObject(std::int16_t* toolState, std::uint8_t kind,
                                            ShortPoint first, ShortPoint second, bool frame,
                                            std::int32_t* key);

lc::ErrCode CmdDrawShape(CMDCONTEXT* c);
lc::ErrCode CmdGroup(CMDCONTEXT* c);
lc::ErrCode CmdUngroup(CMDCONTEXT* c);
