// A selection dragged out of one publication's window and released over another's: the
// objects are copied into that publication at the drop point, and the origin keeps them where
// they were. InstallSelectionDrop hands the tools the test for publication windows and the
// copy (tools/SelectionMove.h).
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/PlatformTypes.h"
#include "store/LayoutEvent.h"

// The copy of a drop: the selection of the current publication copied through the drag slot
// of the clipboard, pasted into the publication whose layout window is `target` so that the
// press point `press` (the origin's page units) lands on `screen`, and the current publication
// made current again with the clipboard and its operation state as they were. True when
// objects were pasted.
bool DropSelectionOnPub(const LayoutEvent* event, ShortPoint press, HWND target, POINT screen);

void InstallSelectionDrop();
