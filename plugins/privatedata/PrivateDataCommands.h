// The private-data commands: scripts and Additions store, read, list and delete the data that
// plug-ins keep in a publication, keyed by a creator and a type code (1 to 4 characters, or
// "dontcare" / "" for any), a target (its record kind, 24 the publication itself, and its
// object id) and an item number. One handler serves the six rows and switches on the command
// id of its row.
//
//   privatedata2 "PLUG" "NOTE" 25 0 1 1234 1 <handle> 5    store a block for object 1234
//   privatedata3? "dontcare" "dontcare" 25 -2               list every block of the publication
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>

inline constexpr std::int16_t kIdStorePrivateData = 1625;     // data by handle
inline constexpr std::int16_t kIdStorePrivateText = 1626;     // data as text
inline constexpr std::int16_t kIdDeletePrivateData = 1207;
inline constexpr std::int16_t kIdReadPrivateData = 3530;      // replied as a handle
inline constexpr std::int16_t kIdReadPrivateText = 3531;      // replied as text
inline constexpr std::int16_t kIdListPrivateData = 3532;

// A creator or type code of a command: "dontcare" and the empty text leave it open (0), any
// other text of 1 to 4 characters is the code; false for anything else.
[[nodiscard]] bool PrivateDataCode(const char* text, std::uint32_t* code);

lc::ErrCode CmdPrivateData(CMDCONTEXT* c);
