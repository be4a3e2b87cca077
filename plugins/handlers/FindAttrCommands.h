// The attributes the find and change windows look for or apply, set by scripts and plug-ins.
// They need the story editor in front.
//
//   setfindtypeoptions 1000, -3, "Red", -2     -- set width (tenths of a percent; 1000 normal),
//                                                 track (0 none, 1 very loose ... 5 very
//                                                 tight), colour name, tint (tenths); -2 keeps
//                                                 the window's value, -3 is any
//   setfindtypeoptions2 ...                    -- the same for what Change applies
//   findwindow 1                               -- the Find window shown (0: closed); changewindow
//                                                 and spellingwindow the same for theirs
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>

// The ids of the two rows: the find pattern's and the change pattern's.
inline constexpr std::int16_t kCmdIdFindTypeOptions = 1280;
inline constexpr std::int16_t kCmdIdChangeTypeOptions = 1177;

// The ids of the window rows: Find, Change and Spelling.
inline constexpr std::int16_t kCmdIdFindWindow = 1278;
inline constexpr std::int16_t kCmdIdChangeWindow = 1175;
inline constexpr std::int16_t kCmdIdSpellingWindow = 1733;

lc::ErrCode CmdSetFindTypeOptions(CMDCONTEXT* c);
// Argument 0 is 1 to show the row's window, 0 to close it; 7209 for another value, 7212 when
// the window is not in that state afterwards.
lc::ErrCode CmdFindChangeOption(CMDCONTEXT* c);
