// The colour commands of the colours palette's menu and of a Ctrl-click on a row: a new colour
// (from the selected one), editing one, making a tint of one, changing its kind. They run the
// edit-colour dialog on a working copy of one colour record.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

inline constexpr int kColourCommandNew = 0;
inline constexpr int kColourCommandEdit = 1;
inline constexpr int kColourCommandTint = 2;
inline constexpr int kColourCommandKind = 3;

// Runs command `command` on colour `color` (-1: none selected); `variant` the Shift or Alt
// variant of the command. The palette is reloaded when the colours changed.
[[nodiscard]] lc::ErrCode RunColourCommand(int command, std::int32_t color, bool variant);
