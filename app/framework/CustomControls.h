// The program's own dialog controls beside the standard ones: an icon button that flips with
// each click, a rule line, a static text with its own font and an optional reserved buffer,
// and a list of rows in columns. Dialog templates name them by class; the classes are
// registered at start-up (StartupResources.cpp) with these procedures.
#pragma once

#include "platform/base/PlatformTypes.h"

// Window properties (atoms) of the icon button.
inline constexpr WORD kIconButtonDown = 1;
inline constexpr WORD kIconButtonIconId = 2;
inline constexpr WORD kIconButtonCtrlId = 3;
inline constexpr WORD kIconButtonEnabled = 4;

// Text control flags (the low word of its window style).
inline constexpr WORD kTextHeightMask = 0x00FF;
inline constexpr WORD kTextBold = 0x0100;
inline constexpr WORD kTextItalic = 0x0200;
inline constexpr WORD kTextUnderline = 0x0400;
inline constexpr WORD kTextSingleLine = 0x0800;
inline constexpr WORD kTextSunken = 0x1000;
inline constexpr WORD kTextNoPrefix = 0x2000;
inline constexpr WORD kTextBuffer = 1;  // property: the reserved text buffer (HGLOBAL)

// Multi-column list properties.
inline constexpr WORD kListCount = 1;
inline constexpr WORD kListTop = 2;
inline constexpr WORD kListSelection = 3;
inline constexpr WORD kListWidth = 5;
inline constexpr WORD kListRows = 6;
inline constexpr WORD kListCapacity = 7;
inline constexpr WORD kListRowHeight = 8;
inline constexpr WORD kListNoSelection = 0xFFFF;
inline constexpr int kMultiColumnSlots = 5;
inline constexpr int kMultiColumnMaxColumns = 10;
inline constexpr char kColumnSeparator = 7;

LRESULT IconButtonControl(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT RuleControl(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT TextControl(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT MultiColumnListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
