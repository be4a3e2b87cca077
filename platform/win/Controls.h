// The minimal standard controls dialogs are built from: buttons keep a check state and report
// clicks to their parent, statics and edits keep a text, edits report changes. Nothing is drawn
// yet; the classes exist so that dialog items answer the item calls as callers expect.
#pragma once

#include "platform/base/PlatformTypes.h"
#include "platform/win/Messages.h"

// Button styles (the low four bits are the kind).
inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
inline constexpr DWORD BS_CHECKBOX = 0x0002;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
inline constexpr DWORD BS_RADIOBUTTON = 0x0004;
inline constexpr DWORD BS_3STATE = 0x0005;
inline constexpr DWORD BS_AUTO3STATE = 0x0006;
inline constexpr DWORD BS_GROUPBOX = 0x0007;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
inline constexpr DWORD BS_TYPEMASK = 0x000F;

// Button messages, check states and notifications.
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;
inline constexpr UINT BST_INDETERMINATE = 2;
inline constexpr WORD BN_CLICKED = 0;

// Edit notifications.
inline constexpr WORD EN_CHANGE = 0x0300;

namespace lc::win {

// Registers "BUTTON", "STATIC" and "EDIT" when they are not registered yet (a reset window
// manager forgets them). FALSE when a class could not be registered.
BOOL EnsureControlClasses();

}  // namespace lc::win
