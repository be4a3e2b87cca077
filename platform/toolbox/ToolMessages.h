// The private messages the program's key translation (app/KeyRouting.h) makes of keys: a typed
// character and a key for the current tool, the control palette or the story editor. Bit 8 of
// wParam is a modifier flag (Shift down). A window that does not take them itself hands them
// to the frame's handling (Application::HandleMessage), which routes them.
#pragma once

#include "platform/base/PlatformTypes.h"

inline constexpr UINT kMsgToolChar = 1563;
inline constexpr UINT kMsgToolKey = 1565;
inline constexpr WPARAM kToolMessageModifierBit = 0x100;
