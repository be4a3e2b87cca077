// The index commands of scripts and plug-ins.
//
//   createindex "Index", 1, 0, 1     -- title (at most 31 characters kept), replace the index
//                                       story, include the book list's publications, remove
//                                       unreferenced topics; a fourth value sets the kept
//                                       option D (left out: as stored)
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

lc::ErrCode CmdCreateIndex(CMDCONTEXT* c);
// The index-entry shortcuts on the text selection: indexentry makes the selected text a
// level-1 topic, indexentry2 an entry before every proper name of it, family name first.
lc::ErrCode CmdIndexEntry(CMDCONTEXT* c);
