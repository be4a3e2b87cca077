// Program settings of scripts and plug-ins: the current folder, the remembered states of the
// toolbox and of palette 4, whether error alerts show during plug-in calls, and the story
// window of a story.
//
//   setcurrentdir "/home/me/pubs"     -- the folder relative paths start from (the system's
//                                        error number when it cannot be entered)
//   recordtoolboxshown                -- the toolbox remembered as shown (hidden: ...hidden)
//   setpalette4shown 7001             -- palette 4 remembered as shown (5306: as hidden)
//   showerroralerts 0                 -- errors of plug-in calls kept from the screen
//   openstorywindow 3                 -- the story's story window brought forward, or opened
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>

// The values setpalette4shown takes.
inline constexpr std::int16_t kPalette4Hidden = 5306;
inline constexpr std::int16_t kPalette4Shown = 7001;

lc::ErrCode CmdSetCurrentDir(CMDCONTEXT* c);
lc::ErrCode CmdRecordToolboxShown(CMDCONTEXT* c);
lc::ErrCode CmdRecordToolboxHidden(CMDCONTEXT* c);
lc::ErrCode CmdSetPalette4Shown(CMDCONTEXT* c);
lc::ErrCode CmdShowErrorAlerts(CMDCONTEXT* c);
lc::ErrCode CmdOpenStoryWindow(CMDCONTEXT* c);
