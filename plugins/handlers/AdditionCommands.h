// The Additions in the running program: loaded from the configured folders at start-up, their
// menu items under Utilities > Plug-ins (command ids 15361 on, in load order), run from the
// menu, by name, or from a script line (invokeaddition "NAME" [ITEM]).
//
//   LoadAdditions();                       // start-up; the refusals on the standard error
//   FillAdditionsMenu(lc::toolbox::MainMenuBar());
//   RunAdditionMenuItem(0);                // the first item of the menu
//   ReleaseAdditions();                    // the end of the program
#pragma once

#include "platform/base/PlatformTypes.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>

// The first menu command id of the Additions' items.
inline constexpr std::uint16_t kAdditionsMenuFirst = 15361;

// Loads the Additions of LCAdditionFolders(); true when any loaded.
bool LoadAdditions();
void ReleaseAdditions();
// Fills the Plug-ins pop-up of `bar` (after "Apply palette colour", 1806, on the Utilities
// menu) with every Addition's items, in place of those of an earlier fill; nothing without it.
void FillAdditionsMenu(HMENU bar);
// Runs the menu item at `index` of all the Additions' items; the Addition's answer, or 7248
// for an index with no item.
std::int32_t RunAdditionMenuItem(std::int16_t index);
// Runs the first item of the Addition named `name`: 0 when it ran and answered 0, else 1.
std::int16_t InvokeAdditionByName(const char* name);

// additions?: slot 0 the count of Additions, then for each its file name (at most 31
// characters) and its name.
lc::ErrCode QueryAdditionsList(CMDCONTEXT* c);
// additionsfolders?: the Additions folders, in the order they are searched.
lc::ErrCode QueryAdditionsFolders(CMDCONTEXT* c);

// invokeaddition "NAME" [ITEM]: the item (0 when left out) of the Addition of that name.
lc::ErrCode CmdInvokeAddition(CMDCONTEXT* c);

// The plug-in environment's small rows: nothing? answers 0 and replies nothing;
// markerrorpending sets the program-wide pending-error mark; lasterror? replies 7266 once
// after it (clearing it), else the plug-in library's last error; currentdirectory? replies
// the process's current directory (7212 when it cannot be read or is longer than 260);
// lasterrortext? replies program string 7266 once after the mark (clearing it), else the
// texts of the alerts of the current call joined by blanks (empty without one).
inline constexpr lc::ErrCode kErrPendingMarked = 7266;
lc::ErrCode QueryNothing(CMDCONTEXT* c);
lc::ErrCode CmdMarkErrorPending(CMDCONTEXT* c);
lc::ErrCode QueryLastError(CMDCONTEXT* c);
lc::ErrCode QueryLastErrorText(CMDCONTEXT* c);
lc::ErrCode QueryCurrentDirectory(CMDCONTEXT* c);
