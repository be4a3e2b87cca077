// Reading an X selection that another client holds: the conversion asked for and its answer
// waited for and read. Shared by the presenter's clipboard and its drag and drop. Internal to
// platform/win.
#pragma once

#include <string>
#include <vector>

#include <X11/Xlib.h>

namespace lc::win {

// Converts `selection` to `target` into `property` of `requestor` (the property deleted first)
// and waits at most `waitMs` (or until *lost, when given, turns true) for the answer; its
// 8-bit bytes into *bytes or its 32-bit items into *longs, whichever the answer is and the
// caller asked for. An answer in pieces (INCR) is read piece by piece, each waited for at most
// `waitMs`. False when nobody answered, the owner refused, a piece did not come or the answer
// came in another format. Other events stay queued.
bool ReadX11Selection(Display* display, ::Window requestor, Atom selection, Atom target,
                      Atom property, Time time, int waitMs, const bool* lost,
                      std::string* bytes, std::vector<long>* longs);

}  // namespace lc::win
