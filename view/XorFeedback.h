// The outlines drawn over the page while objects are moved, resized, rotated or reshaped, and
// the text-wrap outlines shown with a selection. Everything here inverts what it draws (a
// one-pixel black pen through ROP2 code 10, R2_NOTXORPEN, or PatBlt with the same code), so
// drawing the same feedback twice removes it; the DC's pen and raster operation are put back.
//
//   XorQuadOutline(deviceQuad, true, PS_SOLID);   // show the outline at the new place
//   ...
//   XorQuadOutline(deviceQuad, true, PS_SOLID);   // and take it away again
//
// All of it draws into CurrentDrawDC() (DrawDC.h) in device pixels; with no current DC nothing
// is drawn. Objects are mapped through their transforms (store/SegXformStore.h) and the view
// transform (ViewTransform.h) of the current publication.
#pragma once

#include "foundation/Matrix.h"
#include "store/Segment.h"

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformGeometry.h"

#include <cstdint>

// The outline of a device quadrilateral (corners in order, closed), with a vertex marker on
// each corner when `withMarkers`; `penStyle` PS_SOLID or PS_DOT.
void XorQuadOutline(const Quad& quad, bool withMarkers, int penStyle);

// The outline through `count` device points (closed: the last joins the first), its edges
// when the vertex display mode shows edges and a vertex marker on every point when it shows
// markers (DrawDC.h).
void XorPointList(const POINT* points, int count, bool closed);

// A line as its two end points with their markers, any other object as its transformed
// quadrilateral (the base rectangle of its transform through its matrix, to the device);
// with `standoff` the base rectangle is first grown by the object's text-wrap standoffs
// (bytes 16-23: left, top, right, bottom). kErrRefused for a null object or a quadrilateral
// that leaves the page space; the transform list's codes.
[[nodiscard]] lc::ErrCode XorSegmentOutline(const SEGMENT* seg, bool standoff);

// Which stored points XorPolygonOutline draws.
enum class PolygonPoints {
    Own,           // a polygon's points (bytes 46-47), through its transform when it has one
    WrapBoundary,  // the object's text-wrap boundary (bytes 26-27), relative to its left, top
};
// The closed outline through the object's stored points of `which`, as XorPointList draws it.
// Nothing (kNoErr) for an object without that list; kErrRefused for a null object or own
// points of an object that is not a polygon; the store's codes.
[[nodiscard]] lc::ErrCode XorPolygonOutline(const SEGMENT* seg, PolygonPoints which);

// While vertex `index` of a line or polygon (`count` device points, `closed` for a polygon)
// is dragged: the edges from its neighbours to it and its vertex marker; with `withNext` the
// vertex after it moves too, and the edges and markers of both are drawn. Edges and markers as
// the vertex display mode allows, with the caller's pen style.
void XorVertexEdges(const POINT* points, int count, int index, bool withNext, bool closed,
                    int penStyle);

// The text-wrap outline of a selected object: nothing while drawing is deferred (the redraw
// pipeline's kRedrawDeferring, DrawPipeline.h), for text
// blocks, or for objects carrying kSegNoFraming (0x4000 of the first flag word); by the
// wrap mode (byte 14) a rectangular wrap (2) is the standoff quadrilateral (XorSegmentOutline)
// and an irregular one (4 or 8) the wrap boundary (XorPolygonOutline); other modes draw
// nothing. The vertex-marker bitmap is freed afterwards.
[[nodiscard]] lc::ErrCode DrawSegmentOutline(const SEGMENT* seg);

// The device size (width or height, pixels) above which DrawDottedBounds draws with a dotted
// pen instead of the dotted brush; the application metrics give it at start-up (512 until
// then).
void SetDottedBoundsThreshold(int pixels);
// The object's bounds (its transformed bounds, bytes 6-13) in device pixels, dotted: with a
// dotted pen through ROP2 code 10 when wider or higher than the threshold, else the dotted
// frame of DrawDottedFrame (DrawDC.h) aligned on the page origin of the view transform.
void DrawDottedBounds(const SEGMENT* seg);
