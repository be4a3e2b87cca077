// Queries of the program's state for scripts and plug-ins.
//
//   version?     -- "Velmo Leafcraft 6.52", the store, memory and image libraries' versions,
//                   then the count of Additions' lines and a line for each Addition
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>
#include <string>

// "MAJOR . MINOR" of a 32-bit version word: its top byte and the next.
[[nodiscard]] std::string VersionWordText(std::uint32_t version);

lc::ErrCode GetVersionInfo(CMDCONTEXT* c);
