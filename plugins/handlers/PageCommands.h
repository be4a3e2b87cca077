// The page and view commands of scripts and plug-ins: turn to a page, insert and remove pages,
// and the view size.
//
//   gotopage 3                    a page by its number (-5 the next, -6 the previous page)
//   insertpages 2 1               count (0: a spread's worth), where (0 before the current
//                                 page, 1 after it, 2 inside its two-page spread)
//   removepages 2 3               first and last page (last 0: the first only)
//   setviewsize 150               per cent (25-800; -3 fit in window, -4 the pasteboard), and an
//                                 option that gives the named sizes to every page
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>

lc::ErrCode CmdGoToPage(CMDCONTEXT* c);
lc::ErrCode CmdInsertPages(CMDCONTEXT* c);
lc::ErrCode CmdRemovePages(CMDCONTEXT* c);
lc::ErrCode CmdSetViewSize(CMDCONTEXT* c);
