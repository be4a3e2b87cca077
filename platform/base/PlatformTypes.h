// The plain integer and handle types that the platform calls use under their customary names.
// Every handle is a 32-bit id into the table of the folder that issued it; 0 is never issued.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using BOOL = std::int32_t;
using SHORT = std::int16_t;

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

using HANDLE = std::uint32_t;
using HGLOBAL = std::uint32_t;   // movable memory block (platform/memory)
using HMODULE = std::uint32_t;   // resource module (platform/resources)
using HINSTANCE = HMODULE;
using HRSRC = std::uint32_t;     // a found resource, valid while its module is loaded

inline constexpr std::uint32_t kNullHandle = 0;

// Window-system handles: 32-bit ids into platform/win's tables.
using HWND = std::uint32_t;
using HDC = std::uint32_t;
using HGDIOBJ = std::uint32_t;   // any of the drawing objects below
using HPEN = std::uint32_t;
using HBRUSH = std::uint32_t;
using HBITMAP = std::uint32_t;
using HRGN = std::uint32_t;
using HFONT = std::uint32_t;
using HCURSOR = std::uint32_t;
using HICON = std::uint32_t;
using HMENU = std::uint32_t;
using HACCEL = std::uint32_t;    // an accelerator table (platform/win)
using HKEY = std::uint32_t;      // a settings key

// Message parameters are as wide as a pointer: several messages carry one in lParam.
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using COLORREF = std::uint32_t;  // 0x00BBGGRR
