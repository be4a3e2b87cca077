// The fill and line of the selection for scripts and plug-ins, and the fill-and-line dialog
// run on values a plug-in gives, answering what the user chose. Both answer eleven values in
// one order (with nothing selected, the publication defaults):
//
//   1 fill style     0-2 the first fill patterns, 9-16 the others (pattern + 6)
//   2 fill colour    its name
//   3 fill overprint 0 or 1
//   4 line style     0-17 the line menu's entries after the custom one; a line of no entry:
//                    31 solid, else the code of the first entry of its style (9-13, 16, 17)
//   5 reverse line   0 or 1
//   6 line weight    tenths of a point
//   7 transparent    the line's transparent background, 0 or 1
//   8 line colour    its name
//   9 line overprint 0 or 1
//   10, 11 tints     fill and line, tenths of a percent
//
// A value the selection mixes answers -2 (an empty name); the weight answers -2 with its style.
//
//   fillandline?                      -- 0,Leaf,0,3,0,10,0,Leaf,0,500,500
//   fillandlinedialog 10 "" 1 31 0 2.5 0 "Leaf" 0 50.0 100.0
//
// The dialog's values are the same eleven, the styles also -1 and the names also empty for a
// field left blank; a weight counts with line style 31 only. Cancel answers 7212.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

lc::ErrCode QueryFillAndLine(CMDCONTEXT* c);
lc::ErrCode CmdFillAndLineDialog(CMDCONTEXT* c);
