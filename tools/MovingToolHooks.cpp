/*
 * Stores seven drag routines in the shared hook table, which is taken by reference so that the
 * tool loop sees them; a repeated call only stores the same pointers again.
 */
#include "tools/MovingToolHooks.h"

#include "tools/CropDrag.h"
#include "tools/ObjectResize.h"
#include "tools/RotationDrag.h"
#include "tools/SelectionMove.h"
#include "tools/ToolDispatch.h"

void InstallMovingToolHooks()
{
    ToolLoopHooks& h = TheToolLoopHooks();
    h.startSelectionDrag = &TrackSelectionMove;
    h.refuseDragUntilRelease = &RefuseDragUntilRelease;
    h.trackRotationDrag = &TrackRotationDrag;
    h.startTextBlockResize = &StartTextBlockResize;
    h.trackHandleDrag = &TrackHandleDrag;
    h.trackGroupResize = &TrackGroupResize;
    h.trackSegDrag = &TrackSegDrag;
}
