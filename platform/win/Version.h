// Stands in for the system kernel's version query. Sits on platform/base.
#pragma once

#include "platform/base/PlatformTypes.h"

// The version word of the system the program believes it runs on: 4.0 of the NT family, build
// 1381. Low byte the major version (4), next byte the minor (0), high word the build number with
// its top bit clear (the top bit set would mean the 16-bit-based family).
inline constexpr DWORD kSystemVersionWord = 0x05650004;

DWORD GetVersion();
