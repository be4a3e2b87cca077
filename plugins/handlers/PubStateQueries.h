// Queries of the current publication's pages and settings for scripts and plug-ins.
//
//   getpagecount?      -- the number of pages (0 with no publication open)
//   getcurrentpage?    -- the number of the page on show; on a master page -3 for the left
//                         master and -4 for the right one, the numbers gotopage takes
//   getpubflags?       -- double-sided, facing pages (two Booleans)
//   getpubpagesize?    -- page width and height, twips
//   mastername? 7      -- the name of master record 7
//   masterlist?        -- the number of masters with the document master, then each one's
//                         record id and name
//   pubfilestate?      -- bit 0: changed since the last save; bit 1: an intermediate commit of
//                         the file stands since the last save
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

lc::ErrCode GetPageCount(CMDCONTEXT* c);
lc::ErrCode GetCurrentPage(CMDCONTEXT* c);
lc::ErrCode GetPubFlags(CMDCONTEXT* c);
lc::ErrCode GetPubPageSize(CMDCONTEXT* c);
lc::ErrCode QueryMasterName(CMDCONTEXT* c);
lc::ErrCode QueryMasterList(CMDCONTEXT* c);
lc::ErrCode QueryPubFileState(CMDCONTEXT* c);
