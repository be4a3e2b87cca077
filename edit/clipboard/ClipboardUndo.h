// The Undo of the clipboard's operations (undo text 10222, redo 10223).
//
// A copy into slot 0 or 1 is undone by making the other slot, with the copy before, current
// again (and announced on the system clipboard); committed, it empties that other slot. A paste
// of objects cannot be undone: it clears the undo record.
//
//   ... the copy succeeded ...     RecordCopyUndo();
#pragma once

#include "platform/base/PlatformTypes.h"
#include "platform/store/Store.h"

#include <cstdint>
#include <vector>

// The copy into the current slot becomes the operation to undo.
void RecordCopyUndo();
// Another owner took the system clipboard: an undo of the copy has nothing to go back to.
void DropCopyUndo();

// The hooks (public for their tests).
void UndoClipboardCopy(std::int16_t* toolState);
void FinishClipboardCopy(void* context);
