// The selection, guide and zero-point commands of scripts and plug-ins: the pointer tool,
// objects selected by their place in the page's list, their key, a point or a rectangle,
// ruler guides added and removed, and the ruler zero point.
//
//   selectpointertool
//   selectobject 1 2              mode 1: the second object of the page; mode 2: by key;
//   selectobject 0 X Y            mode 0: the object at the point (twips from the zero point)
//   selectobject3 KEY             by key (selectobject4 deselects all first, 5 and 6 deselect)
//   selectinrect 0 0 100 100      every object inside the rectangle
//   addvguide 20 / addhguide 30   a vertical or horizontal ruler guide
//   removevguide 20 / removehguide 30 / clearguides
//   setzeropoint 10 10 / resetzeropoint
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"
#include "store/Segment.h"

#include <cstdint>

inline constexpr std::int16_t kCmdSelectByPosition = 902;
inline constexpr std::int16_t kCmdAddToSelectionByPosition = 903;
inline constexpr std::int16_t kCmdSelectByKey = 1730;
inline constexpr std::int16_t kCmdAddToSelectionByKey = 1731;
inline constexpr std::int16_t kCmdDeselectByPosition = 1801;
inline constexpr std::int16_t kCmdDeselectByKey = 1802;
inline constexpr std::int16_t kCmdAddVerticalGuide = 1003;
inline constexpr std::int16_t kCmdRemoveVerticalGuide = 1005;

// The object of the current page with index `value` (mode 1, counting from 1 the objects a
// user can pick: no in-line graphic, no counterpart, no deleted record) or key `value` (mode
// 2, any object): 0 with its position, or 7229.
[[nodiscard]] lc::ErrCode FindSegByIndexOrKey(std::int16_t mode, std::int32_t value, SEGPOS* out);
// The pointer tool with nothing selected: the selection ends, its button and cursor shown.
void PickPointerTool();

lc::ErrCode CmdSelectPointerTool(CMDCONTEXT* c);
lc::ErrCode CmdSelectInRect(CMDCONTEXT* c);
lc::ErrCode CmdSelectObject(CMDCONTEXT* c);
lc::ErrCode CmdAddGuide(CMDCONTEXT* c);
lc::ErrCode CmdRemoveGuide(CMDCONTEXT* c);
lc::ErrCode CmdClearGuides(CMDCONTEXT* c);
lc::ErrCode CmdSetZeroPoint(CMDCONTEXT* c);
lc::ErrCode CmdResetZeroPoint(CMDCONTEXT* c);
