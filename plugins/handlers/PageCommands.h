// The page commands of scripts and plug-ins: turn to a page, insert and remove pages.
//
//   gotopage 3                    a page by its number (-5 the next, -6 the previous page)
//   insertpages 2 1               count (0: a spread's worth), where (0 before the current
//                                 page, 1 after it, 2 inside its two-page spread)
//   removepages 2 3               first and last page (last 0: the first only)
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>

lc::ErrCode CmdGoToPage(CMDCONTEXT* c);
lc::ErrCode CmdInsertPages(CMDCONTEXT* c);
lc::ErrCode CmdRemovePages(CMDCONTEXT* c);
