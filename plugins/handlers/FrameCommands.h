// Frames by script: selected shapes made frames, the frame options and insets of the selected
// frames set and read, an object placed into the selected empty frame, content separated or
// deleted, frames threaded by key, a frame taken out of its thread, the neighbours of the
// selected frame and what the selection holds. Each handler checks, reads its arguments, calls
// the store's selection-wide frame operation and answers; a refused argument is reported by
// its 1-based position, as every other handler counts.
//
//   makeframes                  -- the selected boxes become empty frames
//   frameoptions 1,0,-2,-2      -- centred vertically, left; fitting and proportion unchanged
//   threadframes 3,k1,k2,k3     -- k1 -> k2 -> k3
//   frameoptions?               -- 1,0,-2,-2
//   typetextinframe "Hello"     -- typed into the selected empty frame
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

// An object key that names nothing on the current page, or frames that cannot be threaded.
inline constexpr lc::ErrCode kErrNoSuchKey = 7229;

lc::ErrCode CmdMakeFrames(CMDCONTEXT* c);
// Four shorts: option 60 (vertical alignment), option 59 (horizontal alignment), option 61
// (fitting), option 62 (keep proportions); -2 leaves a value.
lc::ErrCode CmdSetFrameOptions(CMDCONTEXT* c);
// Four longs: top, left, bottom, right insets (twips); the last three only for boxes.
lc::ErrCode CmdSetFrameInsets(CMDCONTEXT* c);
// One long: the key of the object to place (-1: the selection as it is).
lc::ErrCode CmdPlaceInFrame(CMDCONTEXT* c);
lc::ErrCode CmdDetachFrameContent(CMDCONTEXT* c);
lc::ErrCode CmdDeleteFrameContent(CMDCONTEXT* c);
// A count n, then n frame keys threaded in order.
lc::ErrCode CmdThreadFrames(CMDCONTEXT* c);
lc::ErrCode CmdUnthreadFrames(CMDCONTEXT* c);
lc::ErrCode QueryFrameOptions(CMDCONTEXT* c);
lc::ErrCode QueryFrameInsets(CMDCONTEXT* c);
lc::ErrCode QueryFrameContentKind(CMDCONTEXT* c);
// One short: 1 next, 0 previous.
lc::ErrCode QueryThreadNeighbour(CMDCONTEXT* c);
lc::ErrCode QuerySelectionIsFrame(CMDCONTEXT* c);
// One string, not empty: text typed into the one selected frame, which must be empty
// (TypeTextInFrameRef: 7274 for a frame with content); 7214 unless one frame is selected.
lc::ErrCode CmdTypeTextInFrame(CMDCONTEXT* c);
