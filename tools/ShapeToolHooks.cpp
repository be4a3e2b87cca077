/*
 * Fills the tool loop's hook table with the drawing, polygon, vertex and wrap routines, and hands
 * one frame-tool query to both the shape and the polygon tools. Small lambdas adapt the routines
 * whose arguments or results differ from what the hooks take.
 */
#include "tools/ShapeToolHooks.h"

#include "tools/DrawShapes.h"
#include "tools/PolygonTool.h"
#include "tools/ShapeResize.h"
#include "tools/ToolDispatch.h"
#include "tools/VertexReshape.h"
#include "tools/WrapReshape.h"

#include "store/PageRecords.h"

void InstallShapeToolHooks(bool (*frameToolChosen)())
{
    SetFrameToolQuery(frameToolChosen);
    SetPolygonFrameQuery(frameToolChosen);
    ToolLoopHooks& h = TheToolLoopHooks();
    h.drawNewShape = [](LayoutEvent* event, std::int16_t* state, std::int16_t flag) {
        lc::IgnoreCode(DrawNewShape(event, state, flag != 0), "a shape the store refuses is not drawn");
    };
    h.trackPolygon = [](LayoutEvent*, std::int16_t*, ShortPoint start) {
        static_cast<void>(TrackPolygon(CurrentPub().windowParts.window, &start));
    };
    h.isPolyVertexHit = &IsPolyVertexHit;
    h.deletePolyVertex = [](LayoutEvent* event, std::int16_t* state) {
        DeletePolyVertex(event, state);
        // The recorded hit is cleared after the deletion, since ResizeShapeByHandle could
        // otherwise take a later handle press for a drag of that vertex.
        ResetPolyVertexHit();
    };
    h.insertPolyVertexAtClick = &InsertPolyVertexAtClick;
    h.resizeShapeByHandle = &ResizeShapeByHandle;
    h.dragWrapEdge = &DragWrapEdge;
    h.dragWrapVertex = &DragWrapVertex;
    h.insertWrapVertex = &InsertWrapVertex;
}
