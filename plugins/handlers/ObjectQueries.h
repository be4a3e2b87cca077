// Queries of page objects: the bounds of the one selected object or of an object named by its
// key, and the non-printing flag over the selection. Bounds are answered for the placed
// graphics (kinds 2, 6, 8, 9, 10, 11 and 15), as four longs left, top, right, bottom in
// twips: the graphic's first rectangle, or its second for the rows whose ids ask for it.
//
//   selectionbounds?        -- 1440,1440,4320,2880
//   objectbounds? 17        -- the object with key 17
//   selectionflag?          -- 1 all non-printing, 0 none, -2 mixed
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>

// The ids of the rows that answer the graphic's second rectangle.
inline constexpr std::int16_t kIdSelectionBoundsSecond = 2800;
inline constexpr std::int16_t kIdObjectBoundsSecond = 2812;

lc::ErrCode QuerySelectionBounds(CMDCONTEXT* c);
lc::ErrCode QueryObjectBounds(CMDCONTEXT* c);
// The rectangle of the object with key argument 1: its bounds, or for a transformed object its
// transform's base rectangle placed at the reference point; with the map flag (argument 2) that
// rectangle mapped from the object's bounds onto the rectangle of arguments 3-6.
lc::ErrCode QueryObjectBoundsMapped(CMDCONTEXT* c);
lc::ErrCode QuerySelectionFlag(CMDCONTEXT* c);
// Slot 0 the selection's fill pattern as the scripts number it (patterns 0-2 as 0-2, the others
// 6 on); -2 when mixed.
lc::ErrCode QueryFillStyle(CMDCONTEXT* c);
