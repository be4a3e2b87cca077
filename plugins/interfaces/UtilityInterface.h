// Interface 0, the utility interface: global memory blocks an Addition holds, the Addition's
// own 32-bit value, the interface version, typed access to parameter blocks and the
// conversions of the current publication view. Made by the interface manager for the
// Addition running at the time.
//
//   UtilityIface* utility = MakeUtilityInterface();
//   void* block = utility->AllocMemory(64);
//   utility->FreeMemory(block);
//   utility->Release(1);
#pragma once

#include "platform/plugmgr/PlugInterfaces.h"

[[nodiscard]] UtilityIface* MakeUtilityInterface();
// True when `block` is a block AllocMemory or ReallocMemory handed out and not yet freed.
[[nodiscard]] bool IsUtilityBlock(const void* block);
