// The way back for Additions left out because they ended the program while they loaded: while
// any is left out, the Plug-ins menu (under Utilities) ends with an item that lets them all
// load again at the next start.
//
//   AppendLeftOutAdditionsItem(plugins);         // after the Additions' own items
//   ...
//   case kLeftOutAdditionsItem: LetLeftOutAdditionsBack(); break;
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>

// The command id of the item: the Additions' group, before their first item.
inline constexpr std::uint16_t kLeftOutAdditionsItem = 15360;
inline constexpr std::uint16_t kLeftOutItemString = 11620;
inline constexpr std::uint16_t kLeftOutAllowedQuery = 11621;

// Appends the item to `plugins` when an Addition is left out and the menu has no such item.
void AppendLeftOutAdditionsItem(HMENU plugins);
// Lets every left-out Addition load again at the next start, says so, and removes the item from
// the main menu bar. The journal's write code when the list cannot be changed (it is then as it
// was, and the item stays).
lc::ErrCode LetLeftOutAdditionsBack();
